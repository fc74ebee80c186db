#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Conversions between block bytes in address order (byte 0 = low byte of word 0) and the 32-bit
// words that go into the controller's registers.
namespace orvex::coding {

// Bytes in address order -> little-endian words. The length must be a multiple of 4.
std::vector<std::uint32_t> bytes_to_words(std::span<const std::uint8_t> bytes);

// Little-endian words -> bytes in address order.
std::vector<std::uint8_t> words_to_bytes(std::span<const std::uint32_t> words);

// Pads `bytes` with zero bytes up to `min_bytes` (longer data is kept whole) and splits it into
// little-endian words: the plain, uncoded program words of a block.
std::vector<std::uint32_t> padded_words(std::span<const std::uint8_t> bytes, std::size_t min_bytes);

}  // namespace orvex::coding
