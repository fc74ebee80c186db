/*
 * Builds the chip key in one pass over the display name.
 */
#include "link/chip_names.h"

#include <cctype>

namespace orvex {

std::string strip_chip_name(const std::string& display_name) {
    std::string key;
    for (char c : display_name) {
        if (c != '-') {
            // std::tolower is undefined for negative values other than EOF, which a plain char can
            // hold, hence the cast.
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return key;
}

}  // namespace orvex
