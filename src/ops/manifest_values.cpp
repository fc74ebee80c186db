#include "ops/manifest_values.h"

#include <algorithm>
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
    return number_for_value_name(field, text).value_or(text);
}

// A refusal's text for a key entry: the bits a value "will be" are key bits, never shown.
std::string without_key_bits(std::string text) {
    const auto at = text.find(" (value will be ");
    if (at == std::string::npos) return text;
    const auto end = text.find(')', at);
    return text.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
}

// A refusal's text on one line: each of its lines without the blanks around it, joined by blanks.
std::string trimmed(const std::string& text) {
    std::string out;
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t end = std::min(text.find('\n', from), text.size());
        const std::string line = text.substr(from, end - from);
        const auto first = line.find_first_not_of(" \t");
        if (first != std::string::npos) {
            const auto last = line.find_last_not_of(" \t");
            out += (out.empty() ? "" : " ") + line.substr(first, last - first + 1);
        }
        from = end + 1;
    }
    return out;
}

}  // namespace orvex
