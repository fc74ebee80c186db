/*
 * Assembles TAMSK's description from the trait tables of its sibling files. required_fields()
 * names what the definition file has to supply, while the calc entries add fields that are
 * computed from others. The result is built once and shared by reference.
 */
#include "chips/tamsk/description.h"

#include <string>

#include "chips/tamsk/chip_commands.h"
#include "chips/tamsk/controller_traits.h"
#include "chips/tamsk/efuse_set_table.h"
#include "chips/tamsk/fields_table.h"
#include "chips/tamsk/key_purposes.h"
#include "efuse/definitions/common_field_rules.h"
#include "efuse/definitions/required_fields.h"
#include "efuse/key_purpose_chip.h"

namespace orvex::tamsk {

namespace {

// The fields the program looks up by name in the definition file.
std::vector<RequiredField> required_fields(bool /*revised*/) {
    RequiredFields f;
    add_protection_and_mac(f);
    // mac_ext goes with the calc_mac_eui64() entry in description().
    add_rs_identity(f, WaferVersionParts::whole, /*mac_ext=*/true);
    add_rs_postponed(f);
    add_key_purpose_blocks(f, 6, 5);
    // The two halves of each split field are required, because the calculated fields below are put
    // together from them. The widths add up: 3 + 9 = 12 bits and 1 + 3 = 4 bits.
    f.add("RECOVERY_BOOTLOADER_FLASH_SECTOR_HI", 3);
    f.add("RECOVERY_BOOTLOADER_FLASH_SECTOR_LO", 9);
    f.add("BOOTLOADER_ANTI_ROLLBACK_SECURE_VERSION_HI", 1);
    f.add("BOOTLOADER_ANTI_ROLLBACK_SECURE_VERSION_LO", 3);
    return f.take();
}

}  // namespace

// With HI = 5 and LO = 7 the flash sector is 5 * 512 + 7 = 2567. The shifts and widths here have
// to agree with the part tables in fields_table.cpp.
const ChipDescription& description() {
    // Static, because the reference returned must outlive the call.
    static const KeyPurposeChip chip({
        .key = "tamsk",
        .name = "TAMSK",
        .base = 0x600B4800,
        .offsets = &SHIFTED_RS_OFFSETS,
        .calc =
            {
                calc_mac_eui64(),
                {"RECOVERY_BOOTLOADER_FLASH_SECTOR", 0, 12, "uint", "config", "recovery_bootloader",
                 "calc recovery_bootloader = recovery_bootloader_hi << 9 + recovery_bootloader_lo"},
                {"BOOTLOADER_ANTI_ROLLBACK_SECURE_VERSION", 0, 4, "uint", "config",
                 "bootloader_anti_rollback",
                 "calc ANTI_ROLLBACK_SECURE_VERSION = ANTI_ROLLBACK_SECURE_VERSION_HI << 3 + "
                 "ANTI_ROLLBACK_SECURE_VERSION_LO"},
            },
        .field_traits = FIELD_TRAITS,
        .controller = CONTROLLER_TRAITS,
        .efuse_set = EFUSE_SET_TRAITS,
        .required_fields = required_fields,
        .key_commands = KEY_COMMANDS,
        .chip_commands = &CHIP_COMMANDS,
    });
    return chip.description();
}

}  // namespace orvex::tamsk
