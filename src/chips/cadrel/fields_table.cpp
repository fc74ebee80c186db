/*
 * Describes how CADREL's fields behave. Two values are stored in pieces, and the part lists give
 * each piece's name, its lowest bit in the whole value and its width; the traits refer to these
 * lists.
 */
#include "chips/cadrel/fields_table.h"

#include "chips/cadrel/key_purposes.h"

namespace orvex::cadrel {
namespace {

// The last two names are the class strings that CADREL's two calculated fields carry.
constexpr std::string_view CLASS_TYPES[] = {"mac",    "keypurpose", "t_sensor",
                                            "adc_tp", "wafer",      "recovery_bootloader"};
// Major version 5 (binary 101) has 1 in the high part and 1 in the low part: (1 << 2) + 1.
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
    // Only the address is taken, so this stays a constant expression even if the table itself is
    // filled at start-up.
    t.key_purposes = &KEY_PURPOSES;
    return t;
}();

}  // namespace orvex::cadrel
