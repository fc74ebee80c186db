#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Consistent-overhead byte stuffing: a frame's bytes are re-coded so that none of them is zero,
// which leaves the zero byte free to end a frame. A receiver that joins mid-stream, or loses
// bytes, finds the next frame at the next zero.
namespace orvex::protocol {

// The stuffed form of `data` (no zero byte in it; the caller appends the terminating zero).
std::vector<std::uint8_t> cobs_encode(std::span<const std::uint8_t> data);

// The original bytes of a stuffed block (without its terminating zero); nothing when the block
// is not a valid stuffing (a zero byte inside, or a run that overshoots the end).
std::optional<std::vector<std::uint8_t>> cobs_decode(std::span<const std::uint8_t> stuffed);

}  // namespace orvex::protocol
