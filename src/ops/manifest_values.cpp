/*
 * Converts between a field's contents and manifest text. manifest_value takes the first form that
 * fits: bits, a name, the shown value, then the raw bits as a number.
 */
#include "ops/manifest_values.h"

#include <optional>

#include "core/fatal_error.h"
#include "efuse/model/check_arg_value.h"
#include "efuse/model/efuse_field_base.h"

namespace orvex {
namespace {

bool is_bytes(const EfuseFieldBase& field) {
    return field.efuse_type.rfind("bytes", 0) == 0;
}

// Whether `name` stands for exactly one value of the field.
bool names_one_value(const EfuseFieldBase& field, const std::string& name) {
    try {
        // A FatalError here means the name cannot be turned back into one value, so manifest_value
        // falls through to a number.
        return number_for_value_name(field, name).has_value();
    } catch (const FatalError&) {
        return false;
    }
}

}  // namespace

std::string manifest_value(EfuseFieldBase& field) {
    // Protection registers read best as bits.
    if (is_bytes(field) || field.protection_register) return field.get_bitstring().text();
    EfuseValue meaning = field.get_meaning();
    if (const auto* name = std::get_if<std::string>(&meaning)) {
        if (names_one_value(field, *name)) return *name;
    }
    EfuseValue shown = field.get();
    if (const auto* flag = std::get_if<bool>(&shown)) return *flag ? "1" : "0";
    if (const auto* number = std::get_if<BigInt>(&shown)) return number->to_string();
    return field.get_bitstring().to_biguint().to_string();
}

std::string named_value(const EfuseFieldBase& field, const std::string& text) {
    // An empty result means the text is no name but a number, which passes on unchanged.
    return number_for_value_name(field, text).value_or(text);
}

}  // namespace orvex
