#include "efuse/definitions/yaml_document.h"

#include "efuse/definitions/yaml_events.h"
#include "efuse/integer_text.h"

namespace orvex {

std::optional<std::int64_t> parse_integer_literal(std::string_view text) {
    return parse_int64(text, IntegerForm::written);
}

// Quoting makes a number a text: 5 converts, "5" does not.
std::optional<std::int64_t> YamlNode::as_integer() const {
    if (kind != Kind::scalar || quoted) return std::nullopt;
    return parse_integer_literal(text);
}

// Scans the entries in order. The pointer refers into this node and is invalid once its entries
// change or the node is gone.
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
