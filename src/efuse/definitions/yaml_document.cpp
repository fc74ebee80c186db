/*
 * Turns YAML text into a tree of mappings, scalars and nulls. The quick reader gets the text
 * first; when it declines, libyaml is loaded and its events are walked recursively, which also
 * produces the error messages. Both ways build scalars through one function, so a text means the
 * same whichever reader took it. Numbers stay text in the tree and are converted only on request.
 * Malformed or refused YAML throws DefinitionError with the source and line, an unreadable file
 * FatalError.
 */
#include "efuse/definitions/yaml_document.h"

#include <yaml.h>

#include <memory>
#include <sstream>
#include <unordered_set>

#include "core/bounded_file.h"
#include "core/library_on_demand.h"
#include "efuse/definitions/definition_error.h"
#include "efuse/definitions/plain_yaml_reader.h"

namespace orvex {

namespace {

// libyaml is not linked but loaded when a text first needs it: the definition files are read by
// the quick reader (plain_yaml_reader.h), so most runs never do.
struct Libyaml {
    // Taking the types from yaml.h keeps the pointers in step with the header's signatures without
    // linking the library.
    decltype(&::yaml_parser_initialize) yaml_parser_initialize;
    decltype(&::yaml_parser_set_input_string) yaml_parser_set_input_string;
    decltype(&::yaml_parser_parse) yaml_parser_parse;
    decltype(&::yaml_event_delete) yaml_event_delete;
    decltype(&::yaml_parser_delete) yaml_parser_delete;
};

// The static is initialized once, on the first call, even with several threads. If the initializer
// throws, the next call tries again.
const Libyaml& libyaml() {
    static const Libyaml loaded = [] {
        const char* soname = ORVEX_LIBYAML_SONAME;
        void* library =
            load_library_on_demand(soname, "Reading YAML", "libyaml (Debian package libyaml-0-2)");
        Libyaml lib{};
        resolve_library_function(library, soname, "yaml_parser_initialize",
                                 lib.yaml_parser_initialize);
        resolve_library_function(library, soname, "yaml_parser_set_input_string",
                                 lib.yaml_parser_set_input_string);
        resolve_library_function(library, soname, "yaml_parser_parse", lib.yaml_parser_parse);
        resolve_library_function(library, soname, "yaml_event_delete", lib.yaml_event_delete);
        resolve_library_function(library, soname, "yaml_parser_delete", lib.yaml_parser_delete);
        return lib;
    }();
    return loaded;
}

// Walks libyaml's event stream and builds the restricted tree. Anything beyond plain mappings,
// scalars and nulls is refused: definition files and manifests have no use for it, and refusing
// keeps their meaning obvious.
class EventReader {
  public:
    // libyaml keeps a pointer to the text instead of copying it, so `text` must outlive the
    // reader.
    EventReader(const std::string& text, const std::string& source)
        : source_(source), lib_(libyaml()) {
        if (!lib_.yaml_parser_initialize(&parser_))
            throw DefinitionError(source + ": out of memory");
        lib_.yaml_parser_set_input_string(
            &parser_, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    }
    ~EventReader() {
        if (has_event_) lib_.yaml_event_delete(&event_);
        lib_.yaml_parser_delete(&parser_);
    }
    // A copy would make two destructors release the same parser and event.
    EventReader(const EventReader&) = delete;
    EventReader& operator=(const EventReader&) = delete;

    // The events must come as stream start, document start, the root node, document end, stream
    // end. A text with no document, such as one of comments only, gives a default node.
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
    // Frees the current event before fetching the next, so pointers into `event_` die here. The
    // flag is cleared before parsing; otherwise a failed parse would leave the destructor to
    // delete the old event a second time.
    void next() {
        if (has_event_) lib_.yaml_event_delete(&event_);
        has_event_ = false;
        if (!lib_.yaml_parser_parse(&parser_, &event_)) {
            std::ostringstream msg;
            // libyaml counts lines from 0, messages from 1.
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
        // The root has depth 0 and each key or value is one deeper than its mapping, so depth 16
        // is still read and 17 refused. This bounds the recursion.
        if (depth > 16) fail("the YAML nesting is too deep");
        switch (event_.type) {
            case YAML_SCALAR_EVENT: {
                const auto& s = event_.data.scalar;
                refuse_anchor_and_tag(s.anchor, s.tag);
                YamlNode node;
                // Every style but plain counts as quoted, block scalars included, so their text is
                // never taken for null.
                make_yaml_scalar(node,
                                 std::string_view(reinterpret_cast<const char*>(s.value), s.length),
                                 s.style != YAML_PLAIN_SCALAR_STYLE, line());
                return node;
            }
            case YAML_MAPPING_START_EVENT: {
                const auto& m = event_.data.mapping_start;
                refuse_anchor_and_tag(m.anchor, m.tag);
                YamlNode node;
                // Must be read before the loop advances, because line() looks at the current
                // event.
                node.line = line();
                node.kind = YamlNode::Kind::mapping;
                std::unordered_set<std::string> keys;  // a definition file has thousands of keys
                // read_node returns with the node's last event still current. So next() is needed
                // between key and value, and the loop's own next() then moves to the following key
                // or to the end of the mapping.
                for (next(); event_.type != YAML_MAPPING_END_EVENT; next()) {
                    YamlNode key = read_node(depth + 1);
                    if (!key.is_scalar()) fail("a mapping key must be a text");
                    // Keys are compared as text: a and 'a' are the same key, 1 and 0x1 are not.
                    // The key's event is still current, so the message names the line of the
                    // repetition.
                    if (!keys.insert(key.text).second)
                        fail("the key '" + key.text + "' is given twice");
                    next();
                    node.entries.push_back(YamlEntry{key.text, read_node(depth + 1), key.line});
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
    const Libyaml& lib_;
    yaml_parser_t parser_{};
    yaml_event_t event_{};
    // True while `event_` holds an event that has to be deleted.
    bool has_event_ = false;
};

// Takes digits only, without sign or prefix, and gives nothing for empty text, a digit outside the
// base or a value above INT64_MAX.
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
        // Tests before multiplying, since signed overflow is undefined. In base 10,
        // 922337203685477580 may be followed by 7, which gives INT64_MAX, but not by 8.
        if (value > (INT64_MAX - d) / base) return std::nullopt;
        value = value * base + d;
    }
    return value;
}

}  // namespace

// The sign comes before the prefix: "-0x10" is -16. "0" is zero, while "010" and a bare "0x" give
// nothing.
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
    // The magnitude is at most INT64_MAX, so negating cannot overflow; the price is that INT64_MIN
    // itself is not accepted.
    if (value && negative) return -*value;
    return value;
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

// Only unquoted words can be null: an empty value is null, '' is an empty text. The original word
// is kept in `text` even for a null.
void make_yaml_scalar(YamlNode& node, std::string_view text, bool quoted, int line) {
    node.line = line;
    node.quoted = quoted;
    const bool null_word =
        text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL";
    node.kind = !quoted && null_word ? YamlNode::Kind::null : YamlNode::Kind::scalar;
    node.text.assign(text);
}

// An empty result from the quick reader is not yet an error; the text is simply read again from
// its start.
YamlNode parse_yaml(const std::string& text, const std::string& source) {
    if (std::optional<YamlNode> plain = read_plain_yaml(text)) return std::move(*plain);
    return parse_yaml_with_libyaml(text, source);
}

YamlNode parse_yaml_with_libyaml(const std::string& text, const std::string& source) {
    EventReader reader(text, source);
    return reader.read_document();
}

// The path doubles as the source name in parse errors.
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
