#include "efuse/definitions/yaml_events.h"

#include <sstream>
#include <unordered_set>

#include "efuse/definitions/definition_error.h"

namespace orvex {

bool is_null_word(std::string_view text, bool quoted) {
    return !quoted &&
           (text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL");
}

void assign_scalar(YamlNode& node, std::string_view text, bool quoted, int line) {
    node.line = line;
    node.quoted = quoted;
    node.kind = is_null_word(text, quoted) ? YamlNode::Kind::null : YamlNode::Kind::scalar;
    node.text.assign(text);
    node.entries.clear();
}

YamlEvents::YamlEvents(const std::string& text, const std::string& source) : source_(source) {
    if (!yaml_parser_initialize(&parser_)) throw DefinitionError(source + ": out of memory");
    yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(text.data()),
                                 text.size());
}

YamlEvents::~YamlEvents() {
    if (has_event_) yaml_event_delete(&event_);
    yaml_parser_delete(&parser_);
}

void YamlEvents::next() {
    if (has_event_) yaml_event_delete(&event_);
    has_event_ = false;
    if (!yaml_parser_parse(&parser_, &event_)) {
        std::ostringstream msg;
        msg << source_ << ": line " << parser_.problem_mark.line + 1 << ": "
            << (parser_.problem ? parser_.problem : "invalid YAML");
        if (parser_.context) msg << " " << parser_.context;
        throw DefinitionError(msg.str());
    }
    has_event_ = true;
}

std::string_view YamlEvents::scalar() const {
    return {reinterpret_cast<const char*>(event_.data.scalar.value), event_.data.scalar.length};
}

void YamlEvents::fail(const std::string& what) const {
    throw DefinitionError(source_ + ": line " + std::to_string(line()) + ": " + what);
}

void YamlEvents::check_node_start(int depth) const {
    if (depth > MAX_DEPTH) fail("the YAML nesting is too deep");
    const yaml_char_t* anchor = nullptr;
    const yaml_char_t* tag = nullptr;
    switch (event_.type) {
        case YAML_SCALAR_EVENT:
            anchor = event_.data.scalar.anchor;
            tag = event_.data.scalar.tag;
            break;
        case YAML_MAPPING_START_EVENT:
            anchor = event_.data.mapping_start.anchor;
            tag = event_.data.mapping_start.tag;
            break;
        case YAML_ALIAS_EVENT:
            fail("YAML aliases are not allowed");
        case YAML_SEQUENCE_START_EVENT:
            fail("YAML lists are not allowed");
        default:
            fail("malformed YAML stream");
    }
    if (anchor) fail("YAML anchors are not allowed");
    if (tag) fail("YAML tags are not allowed");
}

YamlNode YamlEvents::read_node(int depth) {
    check_node_start(depth);
    YamlNode node;
    if (event_.type == YAML_SCALAR_EVENT) {
        assign_scalar(node, scalar(), quoted(), line());
        return node;
    }
    node.line = line();
    node.kind = YamlNode::Kind::mapping;
    // Most mappings have a few keys, searched in place; a long one keeps a set as well.
    constexpr std::size_t SEARCHED_IN_PLACE = 16;
    std::unordered_set<std::string> many_keys;
    for (next(); event_.type != YAML_MAPPING_END_EVENT; next()) {
        const int key_line = line();
        std::string key = read_key(depth + 1);
        if (node.entries.size() == SEARCHED_IN_PLACE)
            for (const YamlEntry& entry : node.entries) many_keys.insert(entry.key);
        const bool given_twice = node.entries.size() < SEARCHED_IN_PLACE
                                     ? node.find(key) != nullptr
                                     : !many_keys.insert(key).second;
        if (given_twice) fail("the key '" + key + "' is given twice");
        next();
        YamlNode value = read_node(depth + 1);
        node.entries.push_back(YamlEntry{std::move(key), std::move(value), key_line});
    }
    return node;
}

std::string YamlEvents::read_key(int depth) {
    check_node_start(depth);
    if (event_.type == YAML_SCALAR_EVENT && !is_null_word(scalar(), quoted()))
        return std::string(scalar());
    if (event_.type != YAML_SCALAR_EVENT) read_node(depth);  // its own faults come first
    fail("a mapping key must be a text");
}

bool YamlEvents::start_document() {
    next();
    if (event_.type != YAML_STREAM_START_EVENT) fail("malformed YAML stream");
    next();
    if (event_.type == YAML_STREAM_END_EVENT) return false;  // empty text
    if (event_.type != YAML_DOCUMENT_START_EVENT) fail("a YAML document was expected");
    next();
    return true;
}

void YamlEvents::end_document() {
    next();
    if (event_.type != YAML_DOCUMENT_END_EVENT) fail("unexpected content after the document");
    next();
    if (event_.type != YAML_STREAM_END_EVENT) fail("only one YAML document is allowed");
}

}  // namespace orvex
