#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A block's contents inside the virtual controller: 32-bit words, word 0 at the block's lowest
// address; block bit 32*i + j is bit j of word i.
namespace orvex {

using BlockWords = std::vector<std::uint32_t>;

// `count` bits from block bit `first` up, as words (bit 0 = bit `first`). Bits past the end read 0.
BlockWords extract_bits(const BlockWords& block, int first, int count);

// Sets (or clears) the bits [first, first + count) of `block`; bits past the end are ignored.
void set_bit_range(BlockWords& block, int first, int count, bool value = true);

// Address-order bytes (byte 0 = low byte of word 0) and back.
std::vector<std::uint8_t> words_to_address_bytes(const BlockWords& words);
BlockWords address_bytes_to_words(const std::vector<std::uint8_t>& bytes);

// "0x" and lowercase hexadecimal digits, most significant first.
std::string words_to_hex(const BlockWords& words);

}  // namespace orvex
