#include "efuse/definitions/yaml_document.h"

#include "efuse/definitions/yaml_events.h"

namespace orvex {

namespace {

std::optional<std::int64_t> parse_digits(std::string_view digits, int base) {
    if (digits.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        if (d >= base) return std::nullopt;
        if (value > (INT64_MAX - d) / base) return std::nullopt;
        value = value * base + d;
    }
    return value;
}

}  // namespace

std::optional<std::int64_t> parse_integer_literal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    std::optional<std::int64_t> value;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        value = parse_digits(text.substr(2), 16);
    else if (text.size() > 2 && text[0] == '0' && (text[1] == 'o' || text[1] == 'O'))
        value = parse_digits(text.substr(2), 8);
    else if (text.size() > 2 && text[0] == '0' && (text[1] == 'b' || text[1] == 'B'))
        value = parse_digits(text.substr(2), 2);
    else if (text.size() > 1 && text[0] == '0')
        return std::nullopt;  // a leading zero would be read as octal by some readers
    else
        value = parse_digits(text, 10);
    if (value && negative) return -*value;
    return value;
}

std::optional<std::int64_t> YamlNode::as_integer() const {
    if (kind != Kind::scalar || quoted) return std::nullopt;
    return parse_integer_literal(text);
}

const YamlNode* YamlNode::find(std::string_view key) const {
    for (const auto& [k, v, line] : entries)
        if (k == key) return &v;
    return nullptr;
}

YamlNode parse_yaml(const std::string& text, const std::string& source) {
    YamlEvents events(text, source);
    if (!events.start_document()) return {};  // empty text
    YamlNode root = events.read_node(0);
    events.end_document();
    return root;
}

}  // namespace orvex
