/*
 * Builds the sentence that tells a user which values a field accepts on the command line. The
 * field's type prefix and bit width select the wording, and the numeric limits are computed from
 * the width. Names that a burn can give are appended last, except for types that take no
 * command-line value, which return early.
 */
#include "efuse/model/check_arg_value.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/text_format.h"

namespace orvex {
namespace {

// The largest value of `width` bits, unsigned, and the range of a signed one.
std::string unsigned_max(std::size_t width) {
    BitString ones(width);
    // Setting all bits gives the maximum: width 8 yields 255. Going through a big integer means
    // the width is not bound to a machine word.
    for (std::size_t bit = 0; bit < width; ++bit) ones.set(bit);
    return ones.to_biguint().to_string();
}

std::string signed_range(std::size_t width) {
    BitString lowest(width);
    // Only the sign bit is set, which read as signed is the minimum: width 8 gives "-128 to 127".
    // The width must be at least 1, or width - 1 wraps; the caller checks this.
    lowest.set(width - 1);
    return lowest.to_bigint().to_string() + " to " + unsigned_max(width - 1);
}

}  // namespace

std::string EfuseFieldBase::value_form() const {
    const std::string prefix = type_prefix();
    const std::size_t width = value_width(*this);
    std::string form;
    if (prefix == "bool") {
        form = "1, or no value (a flag, bool: it is only ever burned from 0 to 1)";
    } else if (prefix == "bytes") {
        // Two hexadecimal digits per byte, so a 32-byte field asks for 64.
        const std::string digits = std::to_string(2 * width);
        form = std::to_string(width) + " bytes (" + efuse_type + ") as " + digits +
               " hexadecimal digits: with 0x one number, most significant byte first (its last "
               "two digits go to the lowest address); without 0x bytes in address order (the "
               "first two digits go to the lowest address)";
    } else if ((prefix == "uint" || prefix == "int") && width > 0) {
        // Tested before the prefix because a bitcount field has its own rule: 0 is in its range
        // and the value may be omitted, whereas the other integer forms exclude 0.
        if (efuse_class == "bitcount") {
            form = "an integer from 0 to " + unsigned_max(width) + " (" + efuse_type +
                   "), or no value to set one more bit";
        } else if (prefix == "uint") {
            form = "an integer from 1 to " + unsigned_max(width) + " (" + efuse_type + ")";
        } else {
            form = "an integer from " + signed_range(width) + " (" + efuse_type + "), not 0";
        }
        form += ", decimal or with 0x, 0o or 0b";
    } else {
        // Also reached by an integer field of width 0, which has no range to print.
        return "no value from the command line (" + efuse_type + ")";
    }
    // Only the names a burn can give: a name for 0 is not offered as a new value.
    if (const std::vector<std::string> names = value_names(*this, ValueNames::burnable);
        !names.empty()) {
        form += ", or one of its named values " + text::name_list(names);
    }
    return form;
}

}  // namespace orvex
