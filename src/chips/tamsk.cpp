#include "chips/tamsk.h"

#include <string>

#include "efuse/chip_commands/chip_commands_traits.h"
#include "efuse/chip_parts.h"
#include "efuse/controller/controller_traits.h"
#include "efuse/definitions/common_field_rules.h"
#include "efuse/definitions/required_fields.h"
#include "efuse/fields/field_traits.h"
#include "efuse/key_purpose_chip.h"
#include "efuse/keys/five_bit_key_purposes.h"
#include "efuse/keys/key_commands_traits.h"
#include "efuse/keys/key_purpose_table.h"

namespace orvex::tamsk {

namespace {

constexpr KeyPurposeRow OWN_FIRST[] = {named_purpose("RESERVED"), named_purpose("XTS_AES_128_KEY")};
constexpr KeyPurposeRow OWN_LAST[] = {named_purpose("KM_INIT_KEY"),
                                      named_purpose("XTS_AES_128_PSRAM_KEY")};

}  // namespace

// What TAMSK's key blocks can be used for, in the order of the help lists (then its custom
// purposes).
const KeyPurposeTable KEY_PURPOSES =
    five_bit_key_purposes(OWN_FIRST, OWN_LAST, {.full_stop = true});

// How burn-key and burn-key-digest treat them.
const KeyCommandsTraits KEY_COMMANDS = {
    .purposes = &KEY_PURPOSES,
};

namespace {

constexpr std::string_view CLASS_TYPES[] = {
    "mac", "keypurpose", "t_sensor", "adc_tp", "recovery_bootloader", "bootloader_anti_rollback"};
// Saved part by part, in this order.
constexpr FieldPart RECOVERY_BOOTLOADER_FLASH_SECTOR[] = {
    {"RECOVERY_BOOTLOADER_FLASH_SECTOR_HI", 9, 3},
    {"RECOVERY_BOOTLOADER_FLASH_SECTOR_LO", 0, 9},
};
constexpr FieldPart BOOTLOADER_ANTI_ROLLBACK_SECURE_VERSION[] = {
    {"BOOTLOADER_ANTI_ROLLBACK_SECURE_VERSION_HI", 3, 1},
    {"BOOTLOADER_ANTI_ROLLBACK_SECURE_VERSION_LO", 0, 3},
};

}  // namespace

// How TAMSK's eFuse fields differ: the class types its factory knows, its MAC form and the values
// it keeps in several fields.
constexpr FieldTraits FIELD_TRAITS = [] {
    FieldTraits t;
    t.chip = "TAMSK";
    t.class_types = CLASS_TYPES;
    t.mac.form = MacForm::new_rs;
    t.mac.blank_rule = MacBlankRule::always;
    t.mac.error_text_full_stop = true;
    t.mac.refusal = "Burning {name} is not supported.";
    t.recovery_sector.parts = RECOVERY_BOOTLOADER_FLASH_SECTOR;
    t.anti_rollback.parts = BOOTLOADER_ANTI_ROLLBACK_SECURE_VERSION;
    t.key_purposes = &KEY_PURPOSES;
    return t;
}();

namespace {

constexpr int ACCEPTED_XTAL_MHZ[] = {40, 48};

}  // namespace

// How TAMSK's eFuse controller differs from the other Reed-Solomon controllers.
const ControllerTraits CONTROLLER_TRAITS = {
    .accepted_xtal_mhz = ACCEPTED_XTAL_MHZ,
    .xtal_message = "The eFuse supports only xtal=40M and 48M (xtal was {f}",
    .timing = TimingSetup::common,
    .error_line_period = false,
};

// How the eFuse set of TAMSK differs from the other Reed-Solomon chips.
const EfuseSetTraits EFUSE_SET_TRAITS = {
    .calibration_threshold = 1,
};

// TAMSK's forms of set-flash-voltage, adc-info and the custom MAC commands.
const ChipCommandsTraits CHIP_COMMANDS{
    .adc_report = {.form = AdcReportForm::calibration_listing, .min_block_version = 1},
};

namespace {

// The fields the program looks up by name in the definition file.
std::vector<RequiredField> required_fields(bool /*revised*/) {
    RequiredFields f;
    add_protection_and_mac(f);
    add_rs_identity(f, WaferVersionParts::whole, /*mac_ext=*/true);
    add_rs_postponed(f);
    add_key_purpose_blocks(f, 6, 5);
    f.add("RECOVERY_BOOTLOADER_FLASH_SECTOR_HI", 3);
    f.add("RECOVERY_BOOTLOADER_FLASH_SECTOR_LO", 9);
    f.add("BOOTLOADER_ANTI_ROLLBACK_SECURE_VERSION_HI", 1);
    f.add("BOOTLOADER_ANTI_ROLLBACK_SECURE_VERSION_LO", 3);
    return f.take();
}

}  // namespace

const ChipDescription& description() {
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
