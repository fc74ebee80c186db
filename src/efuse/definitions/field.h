#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "efuse/definitions/read_disable_bits.h"

namespace orvex {

// Display texts for raw values of a field ("dict" in the definition files).
using FieldDictionary = std::map<std::int64_t, std::string>;

// One field definition record, as read from a chip's definition file, a custom table, or made
// by the loader for a calculated value (a record without `word` or `pos` has no bits of its own).
struct Field {
    std::string name;
    int block = 0;
    std::optional<int> word;
    std::optional<int> pos;
    int bit_len = 0;
    std::vector<std::string> alt_names;
    std::string type;  // "bool", "uint:N", "int:N" or "bytes:N"
    std::optional<int> write_disable_bit;
    ReadDisableBits read_disable_bit;
    std::string category = "config";
    std::string class_type;
    std::string description;
    std::optional<FieldDictionary> dictionary;
    // A protection register (WR_DIS, RD_DIS): a new value gives the protection bits to add, not
    // the whole value, and the register is shown and written as bits.
    bool protection_register = false;

    bool is_calculated() const { return !word || !pos; }
    bool operator==(const Field&) const = default;

    // Completes `type` when it is a bare prefix ("bool", "uint", "bytes") using `bit_len`.
    // Call after setting members by name; throws DefinitionError with the type-string message.
    Field& complete_type();
};

// Builds the complete type string from a bare prefix and a bit length; throws DefinitionError
// ("bit_len must be 1 for bool type, got 2", ...).
std::string make_type_string(const std::string& prefix, int bit_len);

// Gives a record its display category and class type from its name.
void assign_category_and_class_type(Field& field);

}  // namespace orvex
