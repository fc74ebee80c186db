#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

namespace orvex::protocol {

// A byte stream to a chip: the serial port, or a test double.
class ByteChannel {
  public:
    using Clock = std::chrono::steady_clock;

    virtual ~ByteChannel() = default;
    // Sends all of `bytes`; throws FatalError when the line cannot take them.
    virtual void write(std::span<const std::uint8_t> bytes) = 0;
    // The bytes that arrive until `deadline`: returns as soon as some came, empty at the deadline.
    virtual std::vector<std::uint8_t> read_until(Clock::time_point deadline) = 0;
    // Drops whatever was received and not yet read.
    virtual void discard_input() = 0;
};

}  // namespace orvex::protocol
