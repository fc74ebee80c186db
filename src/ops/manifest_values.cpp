#include "ops/manifest_values.h"

#include <optional>

#include "efuse/model/efuse_field_base.h"

namespace orvex {
namespace {

bool is_bytes(const EfuseFieldBase& field) {
    return field.efuse_type.rfind("bytes", 0) == 0;
}

// The raw value whose name is `text`, when exactly one value has that name.
std::optional<std::int64_t> value_named(const EfuseFieldBase& field, const std::string& text) {
    if (!field.dict_value) return std::nullopt;
    std::optional<std::int64_t> found;
    for (const auto& [value, name] : *field.dict_value) {
        if (name != text) continue;
        if (found) return std::nullopt;
        found = value;
    }
    return found;
}

}  // namespace

std::string manifest_value(EfuseFieldBase& field) {
    if (is_bytes(field)) return field.get_bitstring().text();
    EfuseValue meaning = field.get_meaning();
    if (const auto* name = std::get_if<std::string>(&meaning)) {
        if (value_named(field, *name)) return *name;
    }
    EfuseValue shown = field.get();
    if (const auto* flag = std::get_if<bool>(&shown)) return *flag ? "1" : "0";
    if (const auto* number = std::get_if<BigInt>(&shown)) return number->to_string();
    return field.get_bitstring().to_biguint().to_string();
}

std::string named_value(const EfuseFieldBase& field, const std::string& text) {
    if (auto value = value_named(field, text)) return std::to_string(*value);
    return text;
}

}  // namespace orvex
