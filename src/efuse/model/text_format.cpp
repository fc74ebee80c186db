/*
 * Builds the text pieces of fixed-layout messages: padded columns, hexadecimal numbers and quoted
 * name lists, each returned as a new string.
 */
#include "efuse/model/text_format.h"

#include <cstdio>

namespace orvex::text {

std::string left(const std::string& s, std::size_t width) {
    // Text already at or over the width comes back whole, never cut; this also keeps the unsigned
    // subtraction from wrapping.
    return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

std::string right(const std::string& s, std::size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

std::string hex(std::uint64_t value, int digits) {
    char buf[32];
    if (digits >= 0 && digits <= 16) {
        // A summary or dump formats hundreds of words: by hand, without printf's parsing.
        int n = 0;
        char reversed[16];
        // Digits come out lowest first, and the do-while yields one even for 0. With value 0x1f
        // and digits 4, n ends at 2, two zeros are padded and the result is "001f".
        do {
            reversed[n++] = "0123456789abcdef"[value & 0xF];
            value >>= 4;
        } while (value != 0);
        int length = 0;
        for (int pad = digits - n; pad > 0; --pad) buf[length++] = '0';
        while (n > 0) buf[length++] = reversed[--n];
        return std::string(buf, static_cast<std::size_t>(length));
    }
    std::snprintf(buf, sizeof buf, "%0*llx", digits, static_cast<unsigned long long>(value));
    return buf;
}

std::string name_list(const std::vector<std::string>& names) {
    std::string out = "[";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i != 0) out += ", ";
        out += "'" + names[i] + "'";
    }
    return out + "]";
}

}  // namespace orvex::text
