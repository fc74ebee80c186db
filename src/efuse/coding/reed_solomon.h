#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The Reed-Solomon code that protects every block but BLOCK0 on the Reed-Solomon chips:
// GF(2^8) with polynomial 0x11D, alpha = 2, 12 check bytes with roots alpha^0 .. alpha^11.
// A codeword is the 32 data bytes in address order followed by the 12 check bytes; data byte 0 is
// the highest-power coefficient. The codec is created once and shared; all functions are
// thread-safe.
namespace orvex::coding {

inline constexpr std::size_t RS_DATA_BYTES = 32;  // one burn unit
inline constexpr std::size_t RS_CHECK_BYTES = 12;
inline constexpr std::size_t RS_CODEWORD_BYTES = RS_DATA_BYTES + RS_CHECK_BYTES;
inline constexpr std::size_t RS_CODEWORD_WORDS = RS_CODEWORD_BYTES / 4;  // 8 data + 3 check

using RsCheckBytes = std::array<std::uint8_t, RS_CHECK_BYTES>;

// The 12 check bytes of exactly 32 data bytes.
RsCheckBytes rs_check_bytes(std::span<const std::uint8_t, RS_DATA_BYTES> data);

// The program words of a coded block: `data` (address order, at most 32 bytes; shorter data is
// padded with zero bytes to 32) -> 11 little-endian words, the 8 data words followed by the
// 3 check words (check bytes 0-3, 4-7, 8-11). Longer data throws FatalError.
std::vector<std::uint32_t> rs_encode_block(std::span<const std::uint8_t> data);

// True when a 44-byte codeword (address order: data, then check bytes) is consistent.
bool rs_codeword_matches(std::span<const std::uint8_t> codeword);

// Checks a programmed 44-byte codeword and returns its 32 data bytes; a codeword whose check bytes
// do not belong to its data throws FatalError("Error in coding scheme data").
std::vector<std::uint8_t> rs_verify_and_strip(std::span<const std::uint8_t> codeword);

// Result of correcting a codeword in place.
struct RsCorrection {
    bool ok = false;    // false: more errors than the code can correct; codeword unchanged
    int corrected = 0;  // number of bytes repaired when ok
};

// Corrects up to 6 wrong bytes of a 44-byte codeword in place.
RsCorrection rs_correct(std::span<std::uint8_t, RS_CODEWORD_BYTES> codeword);

}  // namespace orvex::coding
