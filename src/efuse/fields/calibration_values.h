#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "efuse/bit_string.h"

namespace orvex {

// The ADC reference voltage in millivolts: bits 0-3 a magnitude in 7 mV steps around 1100 mV,
// bit 4 its sign.
std::int64_t vref_millivolts(std::uint64_t raw);

// A classic two-point ADC calibration value: `offset` plus 4 times the stored delta, a 7-bit
// two's-complement number for the low points and a 9-bit one for the high points.
std::int64_t adc_two_point_value(std::uint64_t raw, std::int64_t offset, bool low_point);

// True for the names of the low calibration points (they end in "LOW").
bool is_low_adc_point(std::string_view name);

// Sign and magnitude: the most significant bit is the sign (1 = negative), the rest the magnitude.
std::int64_t sign_magnitude(const BitString& bits);

// Calibration point of the Reed-Solomon chips: the signed magnitude in steps of 4.
std::int64_t adc_point_value(const BitString& bits);

// Temperature-sensor calibration in steps of 0.1 (never a negative zero).
double temperature_calibration(const BitString& bits);

}  // namespace orvex
