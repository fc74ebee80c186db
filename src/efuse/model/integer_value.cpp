/*
 * Strips a literal down to bare digits in stages (blanks, sign, base prefix, underscores) and lets
 * BigInt turn those into a number, so the value may exceed 64 bits. Each failure goes through one
 * helper that quotes the whole original text.
 */
#include "efuse/model/integer_value.h"

#include <cctype>
#include <string>

#include "core/fatal_error.h"

namespace orvex {
namespace {

bool is_blank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

[[noreturn]] void invalid(std::string_view text) {
    throw FatalError("Invalid integer value: '" + std::string(text) + "'");
}

}  // namespace

BigInt parse_integer_value(std::string_view text) {
    std::string_view s = text;
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);

    bool negative = false;
    // The sign is taken before the prefix, so "-0x10" is read as base 16 and gives -16.
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }

    int base = 10;
    // A lone "0" is too short for a prefix and stays decimal.
    if (s.size() >= 2 && s[0] == '0') {
        switch (std::tolower(static_cast<unsigned char>(s[1]))) {
            case 'x':
                base = 16;
                break;
            case 'o':
                base = 8;
                break;
            case 'b':
                base = 2;
                break;
            default:
                break;
        }
        if (base != 10) s.remove_prefix(2);
    }

    // Digits with single underscores between them.
    std::string digits;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '_') {
            // "1_000" passes, while "_1", "1_" and "1__0" are refused. The prefix is already gone,
            // so "0x_1" counts as a leading underscore.
            if (i == 0 || i + 1 == s.size() || s[i + 1] == '_') invalid(text);
            continue;
        }
        digits += s[i];
    }
    // Catches blank text, a lone sign and a bare prefix such as "0x".
    if (digits.empty()) invalid(text);

    BigInt value;
    try {
        value = BigInt::from_digits(digits, base);
    } catch (const FatalError&) {
        // Replaces an error about the bare digits with one that shows what the user typed.
        invalid(text);
    }
    return negative ? value.negated() : value;
}

}  // namespace orvex
