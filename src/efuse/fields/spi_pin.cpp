/*
 * Maps between GPIO numbers and stored pin numbers, which close the gap at 30 and 31: reading adds
 * 2 from 30 up, and storing takes 2 off 32 and 33.
 */
#include "efuse/fields/spi_pin.h"

#include "core/fatal_error.h"

namespace orvex {

std::uint64_t spi_pin_shown(std::uint64_t raw) {
    return raw >= 30 ? raw + 2 : raw;
}

std::string spi_pin_value_text(const std::string& text, const BigInt& pin) {
    if (pin == BigInt(30) || pin == BigInt(31)) {
        throw FatalError("IO pins 30 & 31 cannot be set for SPI flash. 0-29, 32 & 33 only.");
    }
    if (BigInt(33) < pin) {
        throw FatalError("IO pin " + pin.to_string() +
                         " cannot be set for SPI flash. 0-29, 32 & 33 only.");
    }
    // The range checks compare as BigInt first, so to_int64 only sees 32 or 33.
    if (pin == BigInt(32) || pin == BigInt(33)) return std::to_string(pin.to_int64() - 2);
    return text;
}

}  // namespace orvex
