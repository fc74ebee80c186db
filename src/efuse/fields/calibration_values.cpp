/*
 * Pure arithmetic that decodes raw calibration bits; the later functions build on one
 * sign-and-magnitude decoder.
 */
#include "efuse/fields/calibration_values.h"

namespace orvex {

std::int64_t vref_millivolts(std::uint64_t raw) {
    auto magnitude = static_cast<std::int64_t>(raw & 0x0F);
    if ((raw & 0x10) != 0) magnitude = -magnitude;
    // Example: raw 0x13 is magnitude 3 with the sign set, giving 1100 - 21 = 1079.
    return 1100 + 7 * magnitude;
}

std::int64_t adc_two_point_value(std::uint64_t raw, std::int64_t offset, bool low_point) {
    const std::uint64_t sign_bit = low_point ? 0x40 : 0x100;
    // Subtracting the sign bit's weight sign-extends the number: a low point of 0x7F gives 63 - 64
    // = -1, so the result is offset - 4.
    auto delta =
        static_cast<std::int64_t>(raw & (sign_bit - 1)) - static_cast<std::int64_t>(raw & sign_bit);
    return offset + 4 * delta;
}

bool is_low_adc_point(std::string_view name) {
    return name.ends_with("LOW");
}

std::int64_t sign_magnitude(const BitString& bits) {
    // Without this, size() - 1 would wrap around for an empty string.
    if (bits.empty()) return 0;
    const std::size_t top = bits.size() - 1;
    auto magnitude = static_cast<std::int64_t>(bits.slice(0, top).to_uint64());
    return bits.test(top) ? -magnitude : magnitude;
}

std::int64_t adc_point_value(const BitString& bits) {
    return sign_magnitude(bits) * 4;
}

double temperature_calibration(const BitString& bits) {
    // The integer is scaled, so a negative sign with magnitude 0 gives 0.0, not -0.0.
    return static_cast<double>(sign_magnitude(bits)) * 0.1;
}

}  // namespace orvex
