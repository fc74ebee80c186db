#include "efuse/definitions/yaml_document.h"

#include <yaml.h>

#include <memory>
#include <sstream>
#include <unordered_set>

#include "core/bounded_file.h"
#include "efuse/definitions/definition_error.h"

namespace orvex {

namespace {

// An unquoted empty text, "~" or "null" is YAML's null; a quoted one is always a text.
YamlNode scalar_node(std::string_view text, bool quoted, int line) {
    YamlNode node;
    node.line = line;
    node.quoted = quoted;
    const bool null_word =
        text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL";
    node.kind = !quoted && null_word ? YamlNode::Kind::null : YamlNode::Kind::scalar;
    node.text.assign(text);
    return node;
}

// Walks libyaml's event stream and builds the restricted tree. Anything beyond plain mappings,
// scalars and nulls is refused: definition files and manifests have no use for it, and refusing
// keeps their meaning obvious.
class EventReader {
  public:
    EventReader(const std::string& text, const std::string& source) : source_(source) {
        if (!yaml_parser_initialize(&parser_)) throw DefinitionError(source + ": out of memory");
        yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(text.data()),
                                     text.size());
    }
    ~EventReader() {
        if (has_event_) yaml_event_delete(&event_);
        yaml_parser_delete(&parser_);
    }
    EventReader(const EventReader&) = delete;
    EventReader& operator=(const EventReader&) = delete;

    YamlNode read_document() {
        expect(YAML_STREAM_START_EVENT);
        next();
        if (event_.type == YAML_STREAM_END_EVENT) return {};  // empty text
        if (event_.type != YAML_DOCUMENT_START_EVENT) fail("a YAML document was expected");
        next();
        YamlNode root = read_node(0);
        next();
        if (event_.type != YAML_DOCUMENT_END_EVENT) fail("unexpected content after the document");
        next();
        if (event_.type != YAML_STREAM_END_EVENT) fail("only one YAML document is allowed");
        return root;
    }

  private:
    void next() {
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

    void expect(yaml_event_type_t type) {
        next();
        if (event_.type != type) fail("malformed YAML stream");
    }

    int line() const { return static_cast<int>(event_.start_mark.line) + 1; }

    [[noreturn]] void fail(const std::string& what) const {
        throw DefinitionError(source_ + ": line " + std::to_string(line()) + ": " + what);
    }

    void refuse_anchor_and_tag(const yaml_char_t* anchor, const yaml_char_t* tag) const {
        if (anchor) fail("YAML anchors are not allowed");
        if (tag) fail("YAML tags are not allowed");
    }

    // Reads the node whose first event is the current one.
    YamlNode read_node(int depth) {
        if (depth > 16) fail("the YAML nesting is too deep");
        switch (event_.type) {
            case YAML_SCALAR_EVENT: {
                const auto& s = event_.data.scalar;
                refuse_anchor_and_tag(s.anchor, s.tag);
                return scalar_node(
                    std::string_view(reinterpret_cast<const char*>(s.value), s.length),
                    s.style != YAML_PLAIN_SCALAR_STYLE, line());
            }
            case YAML_MAPPING_START_EVENT: {
                const auto& m = event_.data.mapping_start;
                refuse_anchor_and_tag(m.anchor, m.tag);
                YamlNode node;
                node.line = line();
                node.kind = YamlNode::Kind::mapping;
                // Most mappings are a definition entry's few keys, searched in place; the
                // thousands of keys of a file's top level are kept in a set as well.
                constexpr std::size_t SEARCHED_IN_PLACE = 16;
                std::unordered_set<std::string> many_keys;
                for (next(); event_.type != YAML_MAPPING_END_EVENT; next()) {
                    YamlNode key = read_node(depth + 1);
                    if (!key.is_scalar()) fail("a mapping key must be a text");
                    if (node.entries.size() == SEARCHED_IN_PLACE)
                        for (const YamlEntry& entry : node.entries) many_keys.insert(entry.key);
                    const bool given_twice = node.entries.size() < SEARCHED_IN_PLACE
                                                 ? node.find(key.text) != nullptr
                                                 : !many_keys.insert(key.text).second;
                    if (given_twice) fail("the key '" + key.text + "' is given twice");
                    next();
                    YamlNode value = read_node(depth + 1);
                    node.entries.push_back(
                        YamlEntry{std::move(key.text), std::move(value), key.line});
                }
                return node;
            }
            case YAML_ALIAS_EVENT:
                fail("YAML aliases are not allowed");
            case YAML_SEQUENCE_START_EVENT:
                fail("YAML lists are not allowed");
            default:
                fail("malformed YAML stream");
        }
    }

    std::string source_;
    yaml_parser_t parser_{};
    yaml_event_t event_{};
    bool has_event_ = false;
};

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
    EventReader reader(text, source);
    return reader.read_document();
}

YamlNode parse_yaml_file(const std::string& path) {
    // The shipped files are a few tens of kilobytes; the bound leaves room for far larger
    // tables and keeps a wrong file (a device, a disk image) from being read whole.
    constexpr std::size_t MAX_DEFINITION_FILE_BYTES = 16 << 20;
    BoundedFile file = read_bounded_file(path, MAX_DEFINITION_FILE_BYTES, FileKinds::regular_only);
    if (!file.ok())
        throw FatalError("Cannot read eFuse definition file " + path + ": " + file.error);
    return parse_yaml(file.contents, path);
}

}  // namespace orvex
