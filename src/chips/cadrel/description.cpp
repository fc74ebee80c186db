/*
 * Builds CADREL's description once and returns the same object to each caller. Two definition
 * layouts are served: the required-field function switches on its revision flag, while the
 * calculated fields, traits and commands are common to both. The virtual chip is set up as the
 * newer layout.
 */
#include "chips/cadrel/description.h"

#include <string>

#include "chips/cadrel/chip_commands.h"
#include "chips/cadrel/controller_traits.h"
#include "chips/cadrel/efuse_set_table.h"
#include "chips/cadrel/fields_table.h"
#include "chips/cadrel/key_purposes.h"
#include "efuse/definitions/required_fields.h"
#include "efuse/key_purpose_chip.h"

namespace orvex::cadrel {

namespace {

// The fields the program looks up by name in the definition file.
std::vector<RequiredField> required_fields(bool revised) {
    // The flag is true when the fields are asked for under the definition name cadrel_v3.0 and
    // false under cadrel.
    RequiredFields f;
    add_protection_and_mac(f);
    add_rs_identity(f, WaferVersionParts::split_major, /*mac_ext=*/false);
    add_rs_postponed(f);
    // From revision 3.0 on a key purpose has four bits plus a high bit of its own.
    add_key_purpose_blocks(f, 6, revised ? 4 : 5, /*purpose_high_bits=*/revised);
    // The older layout is not required to have the sector fields.
    if (revised) {
        // Each suffix gives the first and last bit within the joined value, and the number passed
        // is the width: 3_6 covers bits 3 to 6, so 4. The widths add up to 2 + 1 + 4 + 1 + 3 + 1 =
        // 12, the length of the calculated field below.
        const std::string sector = "RECOVERY_BOOTLOADER_FLASH_SECTOR_";
        f.add(sector + "0_1", 2);
        f.add(sector + "2_2", 1);
        f.add(sector + "3_6", 4);
        f.add(sector + "7_7", 1);
        f.add(sector + "8_10", 3);
        f.add(sector + "11_11", 1);
    }
    return f.take();
}

}  // namespace

const ChipDescription& description() {
    static const KeyPurposeChip chip({
        .key = "cadrel",
        .name = "CADREL",
        .base = 0x5012D000,
        .calc =
            {
                {"WAFER_VERSION_MAJOR", 0, 3, "uint", "identity", "wafer",
                 "calc WAFER VERSION MAJOR from (WAFER_VERSION_MAJOR_HI << 2) + "
                 "WAFER_VERSION_MAJOR_LO "
                 "(read only)"},
                {"RECOVERY_BOOTLOADER_FLASH_SECTOR", 0, 12, "uint", "config", "recovery_bootloader",
                 "recovery_bootloader = RECOVERY_BOOTLOADER_FLASH_SECTOR_0_1 + 2_2 + 3_6 + 7_7 + "
                 "8_10 + 11_11",
                 "RECOVERY_BOOTLOADER_FLASH_SECTOR_0_1"},
            },
        .field_traits = FIELD_TRAITS,
        .controller = CONTROLLER_TRAITS,
        .efuse_set = EFUSE_SET_TRAITS,
        // A revision 3.0 chip: its fields follow the 3.0 layout.
        .virtual_chip = {.major_version = 3, .definitions_revision = "cadrel_v3.0"},
        .required_fields = required_fields,
        .key_commands = KEY_COMMANDS,
        .chip_commands = &CHIP_COMMANDS,
    });
    return chip.description();
}

}  // namespace orvex::cadrel
