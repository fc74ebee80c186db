#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "efuse/fields/combined_value.h"

namespace orvex {
class KeyPurposeTable;
}

namespace orvex {

// The three generations of MAC fields.
enum class MacForm {
    classic,  // 6 bytes with a stored CRC-8
    old_rs,   // 6 bytes, block check text
    new_rs,   // 6 or 8 bytes (EUI-64), block check text
};

// Whether the text after the first blank of a MAC input is dropped (new form only).
enum class MacBlankRule { never, always, calculated_only };

struct MacTraits {
    MacForm form = MacForm::new_rs;
    MacBlankRule blank_rule = MacBlankRule::never;
    bool error_text_full_stop = false;
    // Refusal for saving a MAC other than CUSTOM_MAC; "{name}" stands for the field name.
    std::string_view refusal;
};

// How calibration points are stored.
enum class AdcForm {
    two_point,       // classic chip: offset plus a two's-complement delta
    sign_magnitude,  // Reed-Solomon chips
};

// Offset of a classic two-point calibration value.
struct AdcPointOffset {
    std::string_view name;
    std::int64_t offset = 0;
};

// A calculated value kept in several fields.
struct SplitValue {
    std::span<const FieldPart> parts;
    // Refusal for saving (with "{name}"); when empty, saving writes the value into its parts.
    std::string_view refusal;
};

// What one chip's field factory and field classes need to know about the chip.
struct FieldTraits {
    std::string_view chip;  // display name
    // The class types that get their own field class on this chip; records of any other class
    // type are plain fields.
    std::span<const std::string_view> class_types;
    MacTraits mac;
    AdcForm adc_form = AdcForm::sign_magnitude;
    std::span<const AdcPointOffset> adc_offsets;  // two_point form only
    SplitValue wafer;
    // Classic chip: the wafer version is made of two revision bits and the APB date register bit
    // of the chip's register map instead of `wafer.parts`.
    bool wafer_from_revision_bits = false;
    SplitValue pkg;
    SplitValue psram_cap;
    SplitValue recovery_sector;
    SplitValue anti_rollback;
    // The chip's key-purpose table; without one, key-purpose fields are plain fields.
    const KeyPurposeTable* key_purposes = nullptr;
};

}  // namespace orvex
