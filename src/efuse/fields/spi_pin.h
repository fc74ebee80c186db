#pragma once

#include <cstdint>
#include <string>

#include "efuse/bit_string.h"

namespace orvex {

// GPIO 30 and 31 cannot carry SPI flash signals, so the stored pin number skips them: stored 30
// means GPIO 32, stored 31 means GPIO 33.
std::uint64_t spi_pin_shown(std::uint64_t raw);

// The value text to store for the requested pin `pin` (parsed from `text`): GPIO 32 and 33 become
// "30" and "31", other allowed pins keep their text; 30, 31 and pins above 33 are refused with
// FatalError.
std::string spi_pin_value_text(const std::string& text, const BigInt& pin);

}  // namespace orvex
