/*
 * Converts between bytes in address order and 32-bit words whose lowest byte comes first. Shifts
 * do the work, so the result does not depend on the host's byte order. bytes_to_words and
 * words_to_bytes undo each other.
 */
#include "efuse/coding/words.h"

#include <string>

#include "core/fatal_error.h"

namespace orvex::coding {

std::vector<std::uint32_t> bytes_to_words(std::span<const std::uint8_t> bytes) {
    if (bytes.size() % 4 != 0) {
        throw FatalError("Block data of " + std::to_string(bytes.size()) +
                         " bytes does not split into 32-bit words");
    }
    std::vector<std::uint32_t> words(bytes.size() / 4);
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Each byte is widened before its shift, since a promoted signed int could overflow at 24
        // bits. Bytes 01 02 03 04 give 0x04030201.
        words[i] = std::uint32_t{bytes[4 * i]} | std::uint32_t{bytes[4 * i + 1]} << 8 |
                   std::uint32_t{bytes[4 * i + 2]} << 16 | std::uint32_t{bytes[4 * i + 3]} << 24;
    }
    return words;
}

std::vector<std::uint8_t> words_to_bytes(std::span<const std::uint32_t> words) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(words.size() * 4);
    for (std::uint32_t word : words) {
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<std::uint8_t>(word >> shift));
        }
    }
    return bytes;
}

std::vector<std::uint32_t> padded_words(std::span<const std::uint8_t> bytes,
                                        std::size_t min_bytes) {
    std::vector<std::uint8_t> padded(bytes.begin(), bytes.end());
    // Longer input is not cut, and the final length must still be a multiple of 4 or
    // bytes_to_words throws.
    if (padded.size() < min_bytes) padded.resize(min_bytes, 0);
    return bytes_to_words(padded);
}

}  // namespace orvex::coding
