/*
 * Formats the texts that the controllers log or throw. The functions only build strings and keep
 * no state.
 */
#include "efuse/controller/controller_messages.h"

#include <cstdio>

namespace orvex {

// Block 2 with 3 errors, no failure and a period gives "Error(s) in BLOCK2 [ERRORS:3 FAIL:False]."
std::string block_error_line(int block_id, int num_errors, bool fail, bool period) {
    std::string line = "Error(s) in BLOCK" + std::to_string(block_id) +
                       " [ERRORS:" + std::to_string(num_errors) +
                       " FAIL:" + (fail ? "True" : "False") + "]";
    if (period) {
        line += '.';
    }
    return line;
}

std::string status_register_line(std::string_view name, std::uint32_t value) {
    std::string line(name);
    // Longer names are kept whole, and their value column moves right.
    if (line.size() < 27) {
        line.append(27 - line.size(), ' ');
    }
    // The text takes 11 characters and a terminator, so 16 bytes suffice.
    char hex[16];
    std::snprintf(hex, sizeof hex, " 0x%08x", static_cast<unsigned>(value));
    return line + hex;
}

std::string with_frequency(std::string_view text, int xtal_mhz) {
    static constexpr std::string_view placeholder = "{f}";
    std::string result;
    std::size_t from = 0;
    for (std::size_t at = text.find(placeholder); at != std::string_view::npos;
         at = text.find(placeholder, from)) {
        result.append(text.substr(from, at - from));
        result += std::to_string(xtal_mhz);
        // Continues behind the placeholder, so inserted digits are not searched again.
        from = at + placeholder.size();
    }
    result.append(text.substr(from));
    return result;
}

}  // namespace orvex
