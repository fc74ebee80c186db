/*
 * Codes, checks and compares blocks in 6-byte groups. Encoding and verification share
 * c34_check_bytes, so both sides compute the check bytes by the same rule. c34_encode_block ends
 * in little-endian words, while c34_verify_and_strip starts from bytes, so words read back must
 * first be turned into bytes. c34_compare_chunks works on plain data without check bytes.
 */
#include "efuse/coding/three_four.h"

#include <algorithm>
#include <bit>
#include <string>

#include "core/fatal_error.h"
#include "core/log.h"
#include "efuse/coding/words.h"

namespace orvex::coding {

namespace {

bool all_zero(std::span<const std::uint8_t> bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

}  // namespace

// The weights make the second byte depend on position, which the XOR does not. For the group 01 00
// 03 00 00 00 the XOR is 02 and the count is 1 x 1 + 3 x 2 = 7; with the 01 and 03 swapped the XOR
// stays 02 but the count becomes 5.
std::array<std::uint8_t, 2> c34_check_bytes(
    std::span<const std::uint8_t, C34_GROUP_DATA_BYTES> group) {
    std::uint8_t xor_sum = 0;
    unsigned weighted_bits = 0;  // at most 21 * 8 = 168, fits a byte
    for (std::size_t k = 0; k < group.size(); ++k) {
        xor_sum ^= group[k];
        weighted_bits += (k + 1) * static_cast<unsigned>(std::popcount(group[k]));
    }
    return {xor_sum, static_cast<std::uint8_t>(weighted_bits)};
}

std::vector<std::uint32_t> c34_encode_block(std::span<const std::uint8_t> data) {
    if (data.size() != C34_DATA_BYTES) throw FatalError("Should take 24 bytes for 3/4 encoding.");
    std::vector<std::uint8_t> coded;
    coded.reserve(C34_CODED_BYTES);
    for (std::size_t start = 0; start < data.size(); start += C34_GROUP_DATA_BYTES) {
        // The size check above guarantees six bytes here, which first<>() requires.
        const auto group = data.subspan(start).first<C34_GROUP_DATA_BYTES>();
        coded.insert(coded.end(), group.begin(), group.end());
        const auto check = c34_check_bytes(group);
        coded.insert(coded.end(), check.begin(), check.end());
    }
    return bytes_to_words(coded);
}

std::vector<std::uint8_t> c34_verify_and_strip(std::span<const std::uint8_t> coded) {
    if (coded.size() != C34_CODED_BYTES) {
        throw FatalError("3/4 coded data must be 32 bytes, got " + std::to_string(coded.size()));
    }
    // `start` is unsigned, so it is tested before the subtraction and runs 24, 16, 8, 0 without
    // wrapping below zero.
    for (std::size_t start = C34_CODED_BYTES; start > 0;) {
        start -= C34_GROUP_BYTES;
        const auto group = coded.subspan(start, C34_GROUP_BYTES);
        const auto check = c34_check_bytes(group.first<C34_GROUP_DATA_BYTES>());
        if (check[0] != group[6] || check[1] != group[7]) {
            log::print("xor_res", int{check[0]}, int{group[6]}, "mul_res", int{check[1]},
                       int{group[7]});
            throw FatalError("Error in coding scheme data");
        }
    }
    // Data is collected only after all groups have passed, so a bad block never yields a partial
    // result.
    std::vector<std::uint8_t> data;
    data.reserve(C34_DATA_BYTES);
    for (std::size_t start = 0; start < C34_CODED_BYTES; start += C34_GROUP_BYTES) {
        const auto group = coded.subspan(start, C34_GROUP_DATA_BYTES);
        data.insert(data.end(), group.begin(), group.end());
    }
    return data;
}

std::vector<C34Chunk> c34_compare_chunks(std::span<const std::uint8_t> burned,
                                         std::span<const std::uint8_t> pending) {
    // Two empty blocks pass this check and give an empty result.
    if (burned.size() != pending.size() || burned.size() % C34_GROUP_DATA_BYTES != 0) {
        throw FatalError("3/4 chunk comparison needs two blocks of equal length in 6-byte groups");
    }
    const std::size_t count = burned.size() / C34_GROUP_DATA_BYTES;
    std::vector<C34Chunk> chunks(count, C34Chunk::Writable);
    for (std::size_t c = 0; c < count; ++c) {
        // With 24 bytes, chunk 0 starts at byte 18 and chunk 3 at byte 0.
        const std::size_t start = burned.size() - C34_GROUP_DATA_BYTES * (c + 1);
        const auto old_part = burned.subspan(start, C34_GROUP_DATA_BYTES);
        const auto new_part = pending.subspan(start, C34_GROUP_DATA_BYTES);
        // This test comes before the comparison: two all-zero parts are equal, yet the chunk stays
        // Writable rather than Same.
        if (all_zero(old_part) || all_zero(new_part)) continue;
        chunks[c] = std::equal(old_part.begin(), old_part.end(), new_part.begin())
                        ? C34Chunk::Same
                        : C34Chunk::Conflict;
    }
    return chunks;
}

}  // namespace orvex::coding
