#include "efuse/integer_text.h"

#include <cctype>
#include <string>

#include "core/fatal_error.h"
#include "efuse/digit_value.h"

namespace orvex {
namespace {

bool is_blank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

struct Literal {
    bool negative = false;
    int base = 10;
    std::string_view digits;
};

std::optional<Literal> split_literal(std::string_view s, IntegerForm form) {
    if (form == IntegerForm::typed) {
        while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
        while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    }
    Literal literal;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        literal.negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.size() >= 2 && s[0] == '0') {
        switch (std::tolower(static_cast<unsigned char>(s[1]))) {
            case 'x':
                literal.base = 16;
                break;
            case 'o':
                literal.base = 8;
                break;
            case 'b':
                literal.base = 2;
                break;
            default:
                if (form == IntegerForm::written) return std::nullopt;
                break;
        }
        if (literal.base != 10) s.remove_prefix(2);
    }
    if (s.empty()) return std::nullopt;
    literal.digits = s;
    return literal;
}

// Hands each digit (its value and its character) to `add`, in order; false when a character is no
// digit of the base (or, in typed form, an underscore that does not stand alone between two
// digits).
template <typename Add>
bool each_digit(const Literal& literal, IntegerForm form, Add add) {
    const std::string_view s = literal.digits;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '_' && form == IntegerForm::typed) {
            if (i == 0 || i + 1 == s.size() || s[i + 1] == '_') return false;
            continue;
        }
        const int digit = digit_value(s[i]);
        if (digit >= literal.base) return false;
        add(digit, s[i]);
    }
    return true;
}

}  // namespace

std::optional<BigInt> parse_integer(std::string_view text, IntegerForm form) {
    const std::optional<Literal> literal = split_literal(text, form);
    if (!literal) return std::nullopt;
    std::string digits;
    digits.reserve(literal->digits.size());
    if (!each_digit(*literal, form, [&digits](int, char c) { digits += c; })) {
        return std::nullopt;
    }
    const BigInt value = BigInt::from_digits(digits, literal->base);
    return literal->negative ? value.negated() : value;
}

std::optional<std::int64_t> parse_int64(std::string_view text, IntegerForm form) {
    const std::optional<Literal> literal = split_literal(text, form);
    if (!literal) return std::nullopt;
    const std::int64_t base = literal->base;
    std::int64_t value = 0;
    bool fits = true;
    if (!each_digit(*literal, form, [&](int digit, char) {
            if (!fits || value > (INT64_MAX - digit) / base) {
                fits = false;
                return;
            }
            value = value * base + digit;
        })) {
        return std::nullopt;
    }
    if (!fits) return std::nullopt;
    return literal->negative ? -value : value;
}

BigInt parse_integer_value(std::string_view text) {
    if (std::optional<BigInt> value = parse_integer(text, IntegerForm::typed)) return *value;
    throw FatalError("Invalid integer value: '" + std::string(text) + "'");
}

}  // namespace orvex
