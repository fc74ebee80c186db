#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Frames of the orvex serial protocol (docs/serial-protocol.md). A frame is
//     version, code, sequence number, payload, CRC-32 of all before it (little-endian),
// stuffed so that it holds no zero byte, then ended by one zero byte.
namespace orvex::protocol {

using Bytes = std::vector<std::uint8_t>;

// Version 1, which every loader speaks and every SYNC is framed in; version 2 adds the register
// script (RUN_SCRIPT). A session speaks the highest version both sides know.
inline constexpr std::uint8_t PROTOCOL_VERSION = 1;
inline constexpr std::uint8_t LATEST_PROTOCOL_VERSION = 2;
// Set in the code of every response.
inline constexpr std::uint8_t RESPONSE_BIT = 0x80;
// The longest frame (before stuffing) either side sends or accepts.
inline constexpr std::size_t MAX_FRAME_BYTES = 4096;
// Version, code and sequence number, then the checksum.
inline constexpr std::size_t FRAME_HEADER_BYTES = 3;
inline constexpr std::size_t FRAME_CRC_BYTES = 4;
inline constexpr std::size_t MAX_PAYLOAD_BYTES =
    MAX_FRAME_BYTES - FRAME_HEADER_BYTES - FRAME_CRC_BYTES;

struct Frame {
    std::uint8_t version = PROTOCOL_VERSION;
    std::uint8_t code = 0;  // a command, with RESPONSE_BIT in responses
    std::uint8_t seq = 0;
    Bytes payload;

    bool is_response() const { return (code & RESPONSE_BIT) != 0; }
    bool operator==(const Frame&) const = default;
};

// The checksum that ends a frame: the CRC-32 of zlib and Ethernet.
std::uint32_t crc32_of(std::span<const std::uint8_t> data);

// The bytes that go on the line for `frame`, terminating zero included.
Bytes encode_frame(const Frame& frame);

// The frame in one stuffed block (the bytes between two zeros, without them); nothing when the
// block is not a valid stuffing, is too short or too long, or fails its checksum. A pure function
// of its input, so any bytes at all may be handed to it.
std::optional<Frame> decode_frame(std::span<const std::uint8_t> block);

// Cuts a byte stream into frames. Bytes that do not form a valid frame are counted and dropped;
// a block longer than any valid frame is dropped without being kept in memory.
class FrameReader {
  public:
    // Feeds received bytes; gives the frames they completed, in order.
    std::vector<Frame> feed(std::span<const std::uint8_t> bytes);
    // Forgets a partly received frame.
    void reset() { block_.clear(), overflow_ = false; }
    // Blocks dropped so far because they were not valid frames.
    std::size_t dropped() const { return dropped_; }

  private:
    Bytes block_;
    bool overflow_ = false;
    std::size_t dropped_ = 0;
};

// Little-endian fields of payloads.
void put_u8(Bytes& out, std::uint8_t value);
void put_u16(Bytes& out, std::uint16_t value);
void put_u32(Bytes& out, std::uint32_t value);

// Reads little-endian fields from a payload; any read past the end sets failed() and gives 0.
class PayloadReader {
  public:
    explicit PayloadReader(std::span<const std::uint8_t> data) : data_(data) {}
    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    // `n` raw bytes.
    Bytes bytes(std::size_t n);
    std::size_t remaining() const { return failed_ ? 0 : data_.size() - pos_; }
    bool failed() const { return failed_; }
    // True when every byte was read and nothing was missing.
    bool complete() const { return !failed_ && pos_ == data_.size(); }

  private:
    bool take(std::size_t n);
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

}  // namespace orvex::protocol
