#include "chips/cadrel.h"

#include <string>

#include "efuse/chip_commands/chip_commands_traits.h"
#include "efuse/chip_parts.h"
#include "efuse/controller/controller_traits.h"
#include "efuse/definitions/required_fields.h"
#include "efuse/fields/field_traits.h"
#include "efuse/key_purpose_chip.h"
#include "efuse/keys/five_bit_key_purposes.h"
#include "efuse/keys/key_commands_traits.h"
#include "efuse/keys/key_purpose_table.h"

namespace orvex::cadrel {

namespace {

constexpr KeyPurposeRow OWN_FIRST[] = {named_purpose("XTS_AES_256_KEY_1"),
                                       named_purpose("XTS_AES_256_KEY_2"),
                                       named_purpose("XTS_AES_128_KEY")};
constexpr KeyPurposeRow OWN_LAST[] = {named_purpose("KM_INIT_KEY"),
                                      named_purpose("XTS_AES_256_KEY")};

}  // namespace

// What CADREL's key blocks can be used for, in the order of the help lists (then its custom
// purposes).
const KeyPurposeTable KEY_PURPOSES =
    five_bit_key_purposes(OWN_FIRST, OWN_LAST, {.full_stop = true, .split_high_part = true});

// How burn-key and burn-key-digest treat them.
const KeyCommandsTraits KEY_COMMANDS = {
    .purposes = &KEY_PURPOSES,
    .burn_key_help =
        "Burn a key to a key eFuse block. Arguments are groups of block name, key file "
        "(containing 256 bits of binary key data) and key purpose.",
    .burn_key_short_help = "Burn a key to a key eFuse block.",
    .digest_help =
        "Burn a digest to a key eFuse block. Arguments are groups of block name, key file "
        "(containing 256 bits of binary key data) and key purpose.",
    .digest_short_help = "Burn a digest to a key eFuse block.",
};

namespace {

constexpr std::string_view CLASS_TYPES[] = {"mac",    "keypurpose", "t_sensor",
                                            "adc_tp", "wafer",      "recovery_bootloader"};
constexpr FieldPart WAFER_VERSION_MAJOR[] = {
    {"WAFER_VERSION_MAJOR_HI", 2, 1},
    {"WAFER_VERSION_MAJOR_LO", 0, 2},
};
// Saved part by part, in this order.
constexpr FieldPart RECOVERY_BOOTLOADER_FLASH_SECTOR[] = {
    {"RECOVERY_BOOTLOADER_FLASH_SECTOR_0_1", 0, 2},
    {"RECOVERY_BOOTLOADER_FLASH_SECTOR_2_2", 2, 1},
    {"RECOVERY_BOOTLOADER_FLASH_SECTOR_3_6", 3, 4},
    {"RECOVERY_BOOTLOADER_FLASH_SECTOR_7_7", 7, 1},
    {"RECOVERY_BOOTLOADER_FLASH_SECTOR_8_10", 8, 3},
    {"RECOVERY_BOOTLOADER_FLASH_SECTOR_11_11", 11, 1},
};

}  // namespace

// How CADREL's eFuse fields differ: the class types its factory knows, its MAC form and the values
// it keeps in several fields.
constexpr FieldTraits FIELD_TRAITS = [] {
    FieldTraits t;
    t.chip = "CADREL";
    t.class_types = CLASS_TYPES;
    t.mac.form = MacForm::new_rs;
    t.mac.blank_rule = MacBlankRule::always;
    t.mac.error_text_full_stop = true;
    t.mac.refusal = "Burning {name} is not supported.";
    t.wafer.parts = WAFER_VERSION_MAJOR;
    t.wafer.refusal = "Burning {name} is not supported";
    t.recovery_sector.parts = RECOVERY_BOOTLOADER_FLASH_SECTOR;
    t.key_purposes = &KEY_PURPOSES;
    return t;
}();

// How CADREL's eFuse controller differs from the other Reed-Solomon controllers.
const ControllerTraits CONTROLLER_TRAITS = {
    .accepted_xtal_mhz = ONLY_40_MHZ,
    .xtal_message = ONLY_40_MHZ_MESSAGE,
    .timing = TimingSetup::none,
};

// How the eFuse set of CADREL differs from the other Reed-Solomon chips.
const EfuseSetTraits EFUSE_SET_TRAITS = {
    .calibration_threshold = 1,
    // The definitions changed with revision v3.0.
    .revision_definitions = RevisionDefinitions{300, "cadrel_v3.0"},
};

// CADREL's forms of set-flash-voltage, adc-info and the custom MAC commands.
const ChipCommandsTraits CHIP_COMMANDS{
    .adc_report = {.form = AdcReportForm::calibration_listing, .min_block_version = 1},
};

namespace {

// The fields the program looks up by name in the definition file.
std::vector<RequiredField> required_fields(bool revised) {
    RequiredFields f;
    add_protection_and_mac(f);
    add_rs_identity(f, WaferVersionParts::split_major, /*mac_ext=*/false);
    add_rs_postponed(f);
    // From revision 3.0 on a key purpose has four bits plus a high bit of its own.
    add_key_purpose_blocks(f, 6, revised ? 4 : 5, /*purpose_high_bits=*/revised);
    if (revised) {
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
