// The "dict" texts of definition files are literal mappings such as {0: "off", 1: 'on'}. They
// are parsed here, never evaluated, so a definition file cannot run anything.

#include <cctype>

#include "efuse/definitions/definition_error.h"
#include "efuse/definitions/efuse_fields_base.h"

namespace orvex {

namespace {

// Reads the text from left to right, with pos_ at the next unread character; each step either
// moves past what it accepted or throws. The text and the context are held by reference and must
// outlive the parser. pos_ is never reset, so one object parses one time.
class DictParser {
  public:
    DictParser(const std::string& text, const std::string& context)
        : text_(text), context_(context) {}

    FieldDictionary parse() {
        FieldDictionary dict;
        skip_blanks();
        expect('{');
        skip_blanks();
        // The test for '}' is repeated after each comma, so "{}" gives an empty dictionary and a
        // trailing comma, as in {0: "off",}, is accepted.
        while (!at('}')) {
            const std::int64_t key = integer();
            skip_blanks();
            expect(':');
            skip_blanks();
            dict[key] = string();  // a later entry for the same key wins
            skip_blanks();
            if (!at('}')) {
                expect(',');
                skip_blanks();
            }
        }
        // The loop ends only at a '}', which is stepped over here; nothing but blanks may follow
        // it.
        ++pos_;
        skip_blanks();
        if (pos_ != text_.size()) fail("text after the closing '}'");
        return dict;
    }

  private:
    [[noreturn]] void fail(const std::string& what) const {
        // pos_ counts from 0 and the message from 1. Callers that have read too far set pos_ back
        // first, so that the message points at the fault.
        throw DefinitionError(context_ + ": '" + text_ +
                              "' is not a mapping of integers to texts (" + what +
                              " at character " + std::to_string(pos_ + 1) + ")");
    }

    bool at(char c) const { return pos_ < text_.size() && text_[pos_] == c; }

    void expect(char c) {
        if (!at(c)) fail(std::string("expected '") + c + "'");
        ++pos_;
    }

    void skip_blanks() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }

    std::int64_t integer() {
        // Takes an optional sign and the whole run of letters and digits after it, then leaves the
        // decision to parse_integer_literal().
        const std::size_t start = pos_;
        if (at('-') || at('+')) ++pos_;
        while (pos_ < text_.size() && std::isalnum(static_cast<unsigned char>(text_[pos_]))) ++pos_;
        auto value = parse_integer_literal(std::string_view(text_).substr(start, pos_ - start));
        if (!value) {
            // Back to the start of the key, so the message gives its first character and not the
            // one after it.
            pos_ = start;
            fail("expected an integer key");
        }
        return *value;
    }

    std::string string() {
        if (!at('"') && !at('\'')) fail("expected a quoted text");
        // The text ends at the same kind of quote that opened it, so the other kind can stand
        // inside without a backslash: "it's" is read whole.
        const char quote = text_[pos_++];
        std::string value;
        while (true) {
            if (pos_ >= text_.size()) fail("unterminated text");
            const char c = text_[pos_++];
            if (c == quote) return value;
            if (c != '\\') {
                value += c;
                continue;
            }
            if (pos_ >= text_.size()) fail("unterminated text");
            const char e = text_[pos_++];
            switch (e) {
                case 'n':
                    value += '\n';
                    break;
                case 't':
                    value += '\t';
                    break;
                case '\\':
                case '\'':
                case '"':
                    value += e;
                    break;
                default:
                    // pos_ is already past the escape character; one step back makes the message
                    // point at it.
                    --pos_;
                    fail(std::string("unknown escape '\\") + e + "'");
            }
        }
    }

    const std::string& text_;
    const std::string& context_;
    std::size_t pos_ = 0;
};

}  // namespace

std::optional<FieldDictionary> parse_dict_literal(const std::string& text,
                                                  const std::string& context) {
    // An empty text means that the field has no dictionary, which differs from "{}", a dictionary
    // without entries.
    if (text.empty()) return std::nullopt;
    return DictParser(text, context).parse();
}

}  // namespace orvex
