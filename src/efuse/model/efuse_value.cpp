#include "efuse/model/efuse_value.h"

#include <charconv>
#include <cmath>

#include "core/fatal_error.h"
#include "efuse/integer_text.h"
#include "efuse/util.h"

namespace orvex {
namespace {

std::string shortest_double(double v) {
    // Handled first, since the text for these has neither a point nor an exponent and would get
    // ".0" appended below.
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    char buf[64];
    // Writes the shortest text that reads back as the same number, which fits the buffer easily:
    // 3.0 comes out as "3" and becomes "3.0", while 0.1 stays as it is.
    auto result = std::to_chars(buf, buf + sizeof buf, v);
    std::string text(buf, result.ptr);
    // Integral values keep a fraction digit, as numbers with a fraction are shown elsewhere.
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

}  // namespace

std::string value_text(const EfuseValue& value) {
    struct Visitor {
        std::string operator()(std::monostate) const { return "None"; }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
        std::string operator()(const BigInt& i) const { return i.to_string(); }
        std::string operator()(const Bytes& bytes) const { return hexify(bytes); }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(double d) const { return shortest_double(d); }
        std::string operator()(const BitString& bits) const { return bits.text(); }
    };
    return std::visit(Visitor{}, value);
}

// Text may throw from the parser. Bits are taken as unsigned, so 1111 is 15 and not -1. Bytes,
// doubles and absent values are refused rather than converted.
BigInt value_integer(const EfuseValue& value) {
    if (const auto* i = std::get_if<BigInt>(&value)) return *i;
    if (const auto* b = std::get_if<bool>(&value)) return BigInt(*b ? 1 : 0);
    if (const auto* s = std::get_if<std::string>(&value)) return parse_integer_value(*s);
    if (const auto* bits = std::get_if<BitString>(&value)) return bits->to_biguint();
    throw FatalError("The value '" + value_text(value) + "' is not an integer");
}

}  // namespace orvex
