#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The 3/4 coding of the classic chip's blocks 1 to 3: every 6 data bytes are followed by their XOR
// and by a weighted count of their set bits (1 x bits of byte 0 + ... + 6 x bits of byte 5), so an
// eight-word block carries 24 data bytes.
namespace orvex::coding {

inline constexpr std::size_t C34_DATA_BYTES = 24;       // data bytes of a 3/4-coded block
inline constexpr std::size_t C34_CODED_BYTES = 32;      // program bytes of a 3/4-coded block
inline constexpr std::size_t C34_GROUP_DATA_BYTES = 6;  // data bytes of one group
inline constexpr std::size_t C34_GROUP_BYTES = 8;       // data + XOR byte + weighted-count byte

// The two check bytes of one group of 6 data bytes: {XOR, weighted count of set bits}.
std::array<std::uint8_t, 2> c34_check_bytes(
    std::span<const std::uint8_t, C34_GROUP_DATA_BYTES> group);

// The 8 program words of a block: exactly 24 data bytes (address order), else
// FatalError("Should take 24 bytes for 3/4 encoding.").
std::vector<std::uint32_t> c34_encode_block(std::span<const std::uint8_t> data);

// Checks 32 programmed bytes (address order), groups from the highest address down, and returns
// the 24 data bytes. At the first bad group it logs the line
//   xor_res <X> <stored X> mul_res <S> <stored S>
// and throws FatalError with "Error in coding scheme data".
std::vector<std::uint8_t> c34_verify_and_strip(std::span<const std::uint8_t> coded);

// How a 6-byte group of an already burned block meets the pending data for it.
enum class C34Chunk {
    Writable,  // the burned or the pending part is empty
    Same,      // both hold data, and it is the same: nothing to burn for this group
    Conflict,  // both hold data and differ: the group cannot be burned
};

// Compares burned and pending data of a 3/4 block (equal lengths, a multiple of 6, address order)
// group by group. Element c describes chunk c counted from the most significant end: chunk 0 is
// the highest-addressed 6 bytes, i.e. bytes [n - 6(c+1), n - 6c).
std::vector<C34Chunk> c34_compare_chunks(std::span<const std::uint8_t> burned,
                                         std::span<const std::uint8_t> pending);

}  // namespace orvex::coding
