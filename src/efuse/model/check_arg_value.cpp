/*
 * Turns the text typed for a field into a value a burn accepts. CheckArgValue looks up the field,
 * lets number_for_value_name replace a value name by its number, has the field format the result,
 * and hands that to checked_new_value for the rules of the field's type. The names come from the
 * field's dict_value, which maps values to names, and refusals are thrown as FatalError.
 */
#include "efuse/model/check_arg_value.h"

#include <map>

#include "core/closest_names.h"
#include "core/fatal_error.h"
#include "efuse/integer_text.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/kova_efuses_base.h"
#include "efuse/model/text_format.h"

namespace orvex {
namespace {

// The value after the set bits of `raw` with its lowest clear bit set as well.
BigInt next_bit_count(const BitString& raw) {
    // One bit wider than the field, so a clear bit is found even in a full counter: 0b0011 gives
    // 7, and a full 0b1111 gives 31.
    BitString wide(raw.size() + 1);
    wide.overwrite(0, raw);
    for (std::size_t bit = 0; bit < wide.size(); ++bit) {
        if (!wide.test(bit)) {
            wide.set(bit);
            break;
        }
    }
    return wide.to_biguint();
}

// "uint" of "uint:4".
std::string type_name(const EfuseFieldBase& field) {
    return field.efuse_type.substr(0, field.efuse_type.find(':'));
}

}  // namespace

// "uint:4" gives 4. A type without a colon, or with a width that does not parse, falls back to the
// field's bit length.
std::size_t value_width(const EfuseFieldBase& field) {
    if (type_name(field) == "bool") return 1;
    const std::size_t colon = field.efuse_type.find(':');
    if (colon == std::string::npos) return static_cast<std::size_t>(field.bit_len);
    // The loader checked the type's width against the field's length.
    return static_cast<std::size_t>(
        parse_int64(std::string_view(field.efuse_type).substr(colon + 1), IntegerForm::written)
            .value_or(field.bit_len));
}

std::vector<std::string> value_names(const EfuseFieldBase& field, ValueNames which) {
    std::vector<std::string> names;
    if (!field.dict_value) return names;
    std::map<std::string, int> uses;
    // Uses are counted first, so that a shared name is dropped at each of its values: with 1 and 2
    // both named "on", "on" is not offered at all.
    for (const auto& [key, name] : *field.dict_value) ++uses[name];
    const std::string prefix = type_name(field);
    for (const auto& [key, name] : *field.dict_value) {
        if (uses[name] != 1) continue;
        if (which == ValueNames::burnable) {
            if (key == 0 || (prefix == "bool" && key != 1)) continue;
            try {
                // The result is thrown away; the conversion is only a trial. A key of 16 does not
                // fit "uint:4", and its FatalError leaves the name out. The last argument is true
                // for "int" alone.
                BitString::from_bigint(BigInt(key), value_width(field), prefix == "int");
            } catch (const FatalError&) {
                continue;
            }
        }
        names.push_back(name);
    }
    return names;
}

std::optional<std::string> number_for_value_name(const EfuseFieldBase& field,
                                                 const std::string& text, ValueNames offered) {
    if (!field.dict_value || field.dict_value->empty()) return std::nullopt;
    std::vector<std::int64_t> keys;
    for (const auto& [key, name] : *field.dict_value) {
        // Names are matched before the text is tried as a number, so a field that names its value
        // 3 "1" turns the text "1" into "3".
        if (name == text) keys.push_back(key);
    }
    if (keys.size() == 1) return std::to_string(keys.front());
    const std::vector<std::string> names = value_names(field, offered);
    const std::string name_list = names.empty() ? "" : text::name_list(names);
    if (keys.size() > 1) {
        std::string message = "The name '" + text + "' stands for more than one value of '" +
                              field.name + "'; give the number.";
        if (!names.empty()) message += " Its named values: " + name_list;
        throw FatalError(message);
    }
    // Nothing is returned for a plain number, which tells the caller to keep the text as it was
    // typed.
    if (parse_integer(text, IntegerForm::typed)) return std::nullopt;
    std::string message = "'" + text + "' is not a value of '" + field.name + "': give a number";
    if (!names.empty()) message += " or one of its named values " + name_list;
    if (const std::string hint = did_you_mean(text, names); !hint.empty()) message += "\n" + hint;
    throw FatalError(message);
}

CheckArgValue::CheckArgValue(KovaEfusesBase& efuses, std::string name)
    : efuses_(&efuses), name_(std::move(name)) {}

EfuseValue CheckArgValue::operator()(const std::optional<std::string>& text) const {
    EfuseFieldBase& field = (*efuses_)[name_];
    EfuseValue value = text ? EfuseValue(*text) : EfuseValue();
    if (text) {
        if (std::optional<std::string> number =
                number_for_value_name(field, *text, ValueNames::burnable))
            value = *number;
    }
    return checked_new_value(field, name_, field.check_format(value));
}

EfuseValue checked_new_value(EfuseFieldBase& field, const std::string& name,
                             const EfuseValue& value) {
    const std::string& type = field.efuse_type;

    // rfind with position 0 tests for a prefix, so "uint:4" matches "uint" but not "int".
    if (type.rfind("bool", 0) == 0) {
        // A bool given by field name alone means 1.
        BigInt number = is_absent(value) ? BigInt(1) : value_integer(value);
        if (number != BigInt(1)) {
            throw FatalError("New value is not accepted for eFuse '" + name +
                             "' (will always burn 0->1), given value=" + number.to_string());
        }
        return number;
    }
    if (type.rfind("int", 0) == 0 || type.rfind("uint", 0) == 0) {
        if (field.efuse_class == "bitcount") {
            // A counter given without a value moves on by one set bit from what was read.
            if (is_absent(value)) return next_bit_count(field.read_bits);
            return value_integer(value);
        }
        if (is_absent(value)) {
            throw FatalError("New value required for eFuse '" + name + "' (given None)");
        }
        BigInt number = value_integer(value);
        if (number.is_zero()) {
            throw FatalError("New value should not be 0 for '" + name +
                             "' (given value= " + number.to_string() + ")");
        }
        return number;
    }
    if (type.rfind("bytes", 0) == 0) {
        if (is_absent(value)) {
            throw FatalError("New value required for eFuse '" + name + "' (given None)");
        }
        const auto* bytes = std::get_if<Bytes>(&value);
        // Null here means the formatted value holds some other kind than bytes.
        if (bytes == nullptr) {
            throw FatalError("New value for eFuse '" + name + "' must be hexadecimal bytes");
        }
        // The length must match exactly: a field of 256 bits takes 32 bytes, and shorter data is
        // not padded.
        if (bytes->size() * 8 != static_cast<std::size_t>(field.bit_len)) {
            throw FatalError(
                "The length of eFuse '" + name + "' (" + std::to_string(field.bit_len) +
                " bits) (given len of the new value= " + std::to_string(bytes->size() * 8) +
                " bits)");
        }
        return *bytes;
    }
    throw FatalError("The '" + type + "' type for the '" + name + "' eFuse is not supported yet.");
}

}  // namespace orvex
