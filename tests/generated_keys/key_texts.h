#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orvex::testing {

// The ways a program could show key bytes: hexadecimal digits in either case, run together or a
// byte at a time, in either byte order. An output holds the key when it holds any of them (a
// half of it is enough: a 512-bit key is shown a block at a time).
inline std::vector<std::string> key_texts(std::span<const std::uint8_t> key) {
    std::vector<std::string> texts;
    std::vector<std::uint8_t> half(key.begin(), key.begin() + key.size() / 2);
    for (int order = 0; order < 2; ++order) {
        for (const char* digits : {"0123456789abcdef", "0123456789ABCDEF"}) {
            std::string joined, spaced;
            for (const std::uint8_t byte : half) {
                const std::string two{digits[byte >> 4], digits[byte & 0xf]};
                joined += two;
                spaced += (spaced.empty() ? "" : " ") + two;
            }
            texts.push_back(joined);
            texts.push_back(spaced);
        }
        std::reverse(half.begin(), half.end());
    }
    return texts;
}

// The first form of the key that `text` holds, or "".
inline std::string shown_key(const std::string& text, std::span<const std::uint8_t> key) {
    for (const std::string& form : key_texts(key)) {
        if (text.find(form) != std::string::npos) return form;
    }
    return "";
}

}  // namespace orvex::testing
