/*
 * Converts SPI pin numbers between the GPIO number users see and the stored one, through the
 * spi_pin helpers.
 */
#include "efuse/fields/efuse_spi_pin_field.h"

#include "efuse/fields/spi_pin.h"
#include "efuse/integer_text.h"

namespace orvex {

EfuseValue EfuseSpiPinField::check_format(const EfuseValue& new_value) {
    if (is_absent(new_value)) return new_value;
    if (const auto* text = std::get_if<std::string>(&new_value)) {
        // The typed text goes along with its number because most allowed pins keep it.
        return spi_pin_value_text(*text, parse_integer_value(*text));
    }
    const BigInt pin = value_integer(new_value);
    return spi_pin_value_text(pin.to_string(), pin);
}

EfuseValue EfuseSpiPinField::get(bool from_read) {
    return BigInt::from_uint64(spi_pin_shown(get_bitstring(from_read).to_uint64()));
}

}  // namespace orvex
