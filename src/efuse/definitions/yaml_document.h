#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvex {

struct YamlEntry;

// A YAML node restricted to what definition files and manifests use: mappings, scalars (texts,
// integers) and nulls. Tags, anchors, aliases and sequences are refused by the reader.
struct YamlNode {
    enum class Kind { null, scalar, mapping };
    Kind kind = Kind::null;
    std::string text;                // the scalar as written
    bool quoted = false;             // a quoted scalar is always a text
    std::vector<YamlEntry> entries;  // mapping entries in file order
    int line = 0;                    // 1-based line in the source, for messages

    bool is_null() const { return kind == Kind::null; }
    bool is_mapping() const { return kind == Kind::mapping; }
    bool is_scalar() const { return kind == Kind::scalar; }
    // The integer value of a plain scalar written as an integer (decimal, 0x, 0o or 0b).
    std::optional<std::int64_t> as_integer() const;
    // The mapping entry for `key`, or nullptr.
    const YamlNode* find(std::string_view key) const;
};

// One entry of a mapping. A type of its own rather than a pair: a vector may hold a type that is
// still incomplete where it is declared, a pair may not.
struct YamlEntry {
    std::string key;
    YamlNode value;
    int line = 0;  // 1-based line of the key
};

// An integer as a definition file writes it: decimal (no leading zero), or with 0x, 0o or 0b,
// optionally signed; read by the one integer parser (IntegerForm::written).
std::optional<std::int64_t> parse_integer_literal(std::string_view text);

// Parses one YAML document. `source` names the text in error messages. Throws DefinitionError.
YamlNode parse_yaml(const std::string& text, const std::string& source);

}  // namespace orvex
