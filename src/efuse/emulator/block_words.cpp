#include "efuse/emulator/block_words.h"

#include <cstdio>

namespace orvex {

namespace {

bool get_bit(const BlockWords& block, int bit) {
    const auto word = static_cast<std::size_t>(bit / 32);
    return word < block.size() && ((block[word] >> (bit % 32)) & 1U);
}

}  // namespace

BlockWords extract_bits(const BlockWords& block, int first, int count) {
    BlockWords out(static_cast<std::size_t>((count + 31) / 32), 0);
    for (int i = 0; i < count; ++i) {
        if (get_bit(block, first + i)) out[static_cast<std::size_t>(i / 32)] |= 1U << (i % 32);
    }
    return out;
}

void set_bit_range(BlockWords& block, int first, int count, bool value) {
    for (int bit = first; bit < first + count; ++bit) {
        const auto word = static_cast<std::size_t>(bit / 32);
        if (bit < 0 || word >= block.size()) continue;
        const std::uint32_t m = 1U << (bit % 32);
        block[word] = value ? (block[word] | m) : (block[word] & ~m);
    }
}

std::vector<std::uint8_t> words_to_address_bytes(const BlockWords& words) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(words.size() * 4);
    for (std::uint32_t w : words) {
        for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<std::uint8_t>(w >> (8 * b)));
    }
    return bytes;
}

BlockWords address_bytes_to_words(const std::vector<std::uint8_t>& bytes) {
    BlockWords words((bytes.size() + 3) / 4, 0);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        words[i / 4] |= static_cast<std::uint32_t>(bytes[i]) << (8 * (i % 4));
    }
    return words;
}

std::string words_to_hex(const BlockWords& words) {
    std::string text = "0x";
    char buf[9];
    for (auto it = words.rbegin(); it != words.rend(); ++it) {
        std::snprintf(buf, sizeof buf, "%08x", *it);
        text += buf;
    }
    return text;
}

}  // namespace orvex
