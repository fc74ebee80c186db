/*
 * Builds TAMSK's field traits at compile time from a default object, without a shared profile. It
 * also says how two fields that are stored in halves are split on saving.
 */
#include "chips/tamsk/fields_table.h"

#include "chips/tamsk/key_purposes.h"

namespace orvex::tamsk {
namespace {

constexpr std::string_view CLASS_TYPES[] = {
    "mac", "keypurpose", "t_sensor", "adc_tp", "recovery_bootloader", "bootloader_anti_rollback"};
// Saved part by part, in this order.
constexpr FieldPart RECOVERY_BOOTLOADER_FLASH_SECTOR[] = {
    {"RECOVERY_BOOTLOADER_FLASH_SECTOR_HI", 9, 3},
    {"RECOVERY_BOOTLOADER_FLASH_SECTOR_LO", 0, 9},
};
// Each part gives a name, a shift and a width. Version 13 (binary 1101) splits into HI = 1 and LO
// = 5.
constexpr FieldPart BOOTLOADER_ANTI_ROLLBACK_SECURE_VERSION[] = {
    {"BOOTLOADER_ANTI_ROLLBACK_SECURE_VERSION_HI", 3, 1},
    {"BOOTLOADER_ANTI_ROLLBACK_SECURE_VERSION_LO", 0, 3},
};

}  // namespace

constexpr FieldTraits FIELD_TRAITS = [] {
    FieldTraits t;
    t.chip = "TAMSK";
    // The last two class types match those of the calculated fields in description.cpp.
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

}  // namespace orvex::tamsk
