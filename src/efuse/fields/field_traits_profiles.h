#pragma once

#include <string_view>

#include "efuse/fields/field_traits.h"

// Field traits that several chips share; a chip's table starts from one and changes what differs.
namespace orvex {

inline constexpr std::string_view RS_CLASS_TYPES[] = {"mac", "keypurpose", "t_sensor", "adc_tp"};
inline constexpr std::string_view RS_WAFER_CLASS_TYPES[] = {"mac", "keypurpose", "t_sensor",
                                                            "adc_tp", "wafer"};

// The minor wafer revision kept in a high bit and three low bits.
inline constexpr FieldPart WAFER_VERSION_MINOR_PARTS[] = {
    {"WAFER_VERSION_MINOR_HI", 3, 1},
    {"WAFER_VERSION_MINOR_LO", 0, 3},
};

// A chip with the newer MAC form and no split values of its own (with its key purposes, where it
// has them).
constexpr FieldTraits new_mac_traits(std::string_view chip, MacBlankRule blank_rule,
                                     const KeyPurposeTable* key_purposes = nullptr) {
    FieldTraits t;
    t.key_purposes = key_purposes;
    t.chip = chip;
    t.class_types = RS_CLASS_TYPES;
    t.mac.form = MacForm::new_rs;
    t.mac.blank_rule = blank_rule;
    t.mac.refusal = "Burning {name} is not supported";
    return t;
}

// A chip with the older MAC form whose minor wafer revision is split in two fields.
constexpr FieldTraits split_wafer_minor_traits(std::string_view chip) {
    FieldTraits t;
    t.chip = chip;
    t.class_types = RS_WAFER_CLASS_TYPES;
    t.mac.form = MacForm::old_rs;
    t.mac.refusal = "Writing Factory MAC address is not supported";
    t.wafer.parts = WAFER_VERSION_MINOR_PARTS;
    t.wafer.refusal = "Burning {name} is not supported";
    return t;
}

}  // namespace orvex
