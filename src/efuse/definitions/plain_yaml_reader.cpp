#include "efuse/definitions/plain_yaml_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace orvex {

namespace {

// Deeper block nesting is left to the full reader (which refuses nesting beyond 16 levels).
constexpr int MAX_DEPTH = 8;
// libyaml gives up on a key longer than 1024 characters: such keys are left to it.
constexpr std::size_t MAX_KEY_LENGTH = 1000;

bool is_alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The characters of the plain scalars read here: none of them means anything to YAML.
bool is_plain(char c) {
    return is_alnum(c) || c == '_' || c == '.' || c == '+' || c == '-' || c == '/';
}

// Printable ASCII and line feeds only: tabs, carriage returns, other control characters and
// anything beyond ASCII have rules of their own, which the full reader applies.
constexpr std::array<bool, 256> PLAIN_ASCII = [] {
    std::array<bool, 256> table{};
    for (int c = 0x20; c <= 0x7e; ++c) table[c] = true;
    table['\n'] = true;
    return table;
}();

bool plain_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return PLAIN_ASCII[static_cast<unsigned char>(c)]; });
}

// The number of times `c` occurs in `text`.
std::size_t occurrences(std::string_view text, char c) {
    std::size_t count = 0;
    for (const char *at = text.data(), *end = at + text.size();
         (at = static_cast<const char*>(std::memchr(at, c, end - at))); ++at)
        ++count;
    return count;
}

// Thrown inside the reader when the text leaves the layout it reads.
struct Decline {};

class PlainReader {
  public:
    explicit PlainReader(std::string_view text) : text_(text) {}

    std::optional<YamlNode> read() {
        try {
            if (!plain_ascii(text_) || !to_content_line() || indent_ != 0) return std::nullopt;
            YamlNode root = block_mapping(0, 0);
            return root;  // the root mapping ends only at the end of the text
        } catch (const Decline&) {
            return std::nullopt;
        }
    }

  private:
    bool at_eol() const { return pos_ >= text_.size() || text_[pos_] == '\n'; }
    char peek() const { return pos_ < text_.size() ? text_[pos_] : '\n'; }

    void skip_spaces() {
        while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
    }

    void next_line() {
        const std::size_t end = text_.find('\n', pos_);
        pos_ = end == std::string_view::npos ? text_.size() : end + 1;
        ++line_;
    }

    // Moves to the first character of the next line with content (not blank, not a comment),
    // setting its indentation; false at the end of the text. Starts at the start of a line.
    bool to_content_line() {
        while (pos_ < text_.size()) {
            const std::size_t start = pos_;
            skip_spaces();
            if (at_eol() || text_[pos_] == '#') {
                next_line();
                continue;
            }
            indent_ = pos_ - start;
            return true;
        }
        at_end_ = true;
        return false;
    }

    // After a value: blanks, then the end of the line or a comment after a blank.
    void end_line() {
        const std::size_t before = pos_;
        skip_spaces();
        if (!at_eol() && !(text_[pos_] == '#' && pos_ > before)) throw Decline{};
        next_line();
    }

    std::string_view plain_key() {
        const std::size_t start = pos_;
        if (!(is_alnum(peek()) || peek() == '_')) throw Decline{};
        while (pos_ < text_.size() && is_plain(text_[pos_])) ++pos_;
        const std::string_view key = text_.substr(start, pos_ - start);
        // A null key is refused by the full reader, with its message.
        if (key.size() > MAX_KEY_LENGTH || key == "null" || key == "Null" || key == "NULL")
            throw Decline{};
        if (peek() != ':') throw Decline{};
        ++pos_;
        return key;
    }

    // A key given twice is refused by the full reader, with its message.
    static void check_unique(std::vector<std::string_view> keys) {
        if (keys.size() <= 16) {  // an entry's dozen keys: comparing pairs is cheaper than sorting
            for (std::size_t i = 0; i < keys.size(); ++i)
                for (std::size_t j = i + 1; j < keys.size(); ++j)
                    if (keys[i].size() == keys[j].size() && keys[i][0] == keys[j][0] &&
                        keys[i] == keys[j])
                        throw Decline{};
            return;
        }
        std::sort(keys.begin(), keys.end());
        if (std::adjacent_find(keys.begin(), keys.end()) != keys.end()) throw Decline{};
    }

    // Reads the scalar at the current position into `node`.
    void scalar(YamlNode& node) {
        const int line = line_;
        const char first = peek();
        if (first == '\'' || first == '"') {
            // The quoted text runs to the next quote on the line; in a single-quoted scalar two
            // quotes stand for one and the text goes on.
            std::string joined;  // the parts of a text with such quotes
            for (++pos_;;) {
                const std::size_t quote = text_.find(first, pos_);
                if (quote == std::string_view::npos) throw Decline{};
                const std::string_view part = text_.substr(pos_, quote - pos_);
                if (part.find('\n') != std::string_view::npos)
                    throw Decline{};  // a scalar over several lines is folded
                if (first == '"' && part.find('\\') != std::string_view::npos)
                    throw Decline{};  // escapes
                pos_ = quote + 1;
                const bool doubled_quote = first == '\'' && peek() == '\'';
                if (!doubled_quote && joined.empty()) {
                    make_yaml_scalar(node, part, true, line);
                    return;
                }
                joined.append(part);
                if (!doubled_quote) break;
                joined += '\'';
                ++pos_;
            }
            make_yaml_scalar(node, joined, true, line);
            return;
        }
        const bool signed_number =
            (first == '-' || first == '+') && peek_next() >= '0' && peek_next() <= '9';
        if (!is_alnum(first) && first != '_' && !signed_number) throw Decline{};
        const std::size_t start = pos_;
        while (pos_ < text_.size() && is_plain(text_[pos_])) ++pos_;
        make_yaml_scalar(node, text_.substr(start, pos_ - start), false, line);
    }

    char peek_next() const { return pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\n'; }

    // A flow mapping of scalars on one line: {key: value, key: value}.
    YamlNode flow_mapping(int depth) {
        if (depth > MAX_DEPTH) throw Decline{};
        YamlNode node;
        node.kind = YamlNode::Kind::mapping;
        node.line = line_;
        ++pos_;  // '{'
        const std::size_t line_end = std::min(text_.find('\n', pos_), text_.size());
        node.entries.reserve(1 + occurrences(text_.substr(pos_, line_end - pos_), ','));
        std::vector<std::string_view> keys;
        keys.reserve(node.entries.capacity());
        for (;;) {
            skip_spaces();
            const std::string_view key = plain_key();
            if (peek() != ' ') throw Decline{};
            skip_spaces();
            if (peek() == '{') throw Decline{};  // nested flow mappings
            YamlEntry& entry = node.entries.emplace_back();
            entry.key.assign(key);
            entry.line = line_;
            scalar(entry.value);
            keys.push_back(key);
            skip_spaces();
            if (peek() == '}') break;
            if (peek() != ',') throw Decline{};
            ++pos_;
        }
        ++pos_;  // '}'
        check_unique(std::move(keys));
        return node;
    }

    // A block mapping whose first key is the current content line, indented by `indent`. Ends
    // on the first content line indented less, or at the end of the text.
    YamlNode block_mapping(std::size_t indent, int depth) {
        if (depth > MAX_DEPTH) throw Decline{};
        YamlNode node;
        node.kind = YamlNode::Kind::mapping;
        node.line = line_;
        std::vector<std::string_view> keys;
        for (;;) {
            const int key_line = line_;
            const std::string_view key = plain_key();
            if (!at_eol() && text_[pos_] != ' ') throw Decline{};
            skip_spaces();
            YamlEntry& entry = node.entries.emplace_back();
            entry.key.assign(key);
            entry.line = key_line;
            if (at_eol() || text_[pos_] == '#') {
                // Nothing after the colon: a mapping on the lines below, or null.
                next_line();
                if (to_content_line() && indent_ > indent)
                    entry.value = block_mapping(indent_, depth + 1);
                else
                    make_yaml_scalar(entry.value, "", false, key_line);
            } else {
                if (peek() == '{')
                    entry.value = flow_mapping(depth + 1);
                else
                    scalar(entry.value);
                end_line();
                to_content_line();
            }
            keys.push_back(key);
            if (at_end_ || indent_ < indent) break;
            if (indent_ > indent) throw Decline{};
        }
        check_unique(std::move(keys));
        return node;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
    std::size_t indent_ = 0;
    bool at_end_ = false;
};

}  // namespace

std::optional<YamlNode> read_plain_yaml(std::string_view text) {
    return PlainReader(text).read();
}

}  // namespace orvex
