/*
 * Turns frames into line bytes and back, and holds the little-endian reads and writes that
 * payloads are built on. To send, encode_frame lays out header and payload, adds the checksum,
 * stuffs the result and ends it with a zero. To receive, FrameReader::feed gathers bytes up to a
 * zero, across calls if need be, and hands the block to decode_frame, which yields a frame once
 * length and checksum hold.
 */
#include "link/protocol/frame.h"

#include <array>

#include "link/protocol/cobs.h"

namespace orvex::protocol {
namespace {

// The CRC-32 of zlib and Ethernet, computed here: zlib, linked for this alone, cost every run
// of the program the loading of one more library.
constexpr std::array<std::uint32_t, 256> CRC32_TABLE = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        // Eight steps of the reflected polynomial, low bit first: entry 0x80 shifts down to 1 in
        // seven steps, and the eighth makes it 0xEDB88320.
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}();

}  // namespace

std::uint32_t crc32_of(std::span<const std::uint8_t> data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t byte : data) crc = CRC32_TABLE[(crc ^ byte) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

namespace {

// A stuffed block never grows by more than one byte in 254, plus its first code byte.
constexpr std::size_t MAX_STUFFED_BYTES = MAX_FRAME_BYTES + MAX_FRAME_BYTES / 254 + 2;

}  // namespace

Bytes encode_frame(const Frame& frame) {
    Bytes raw;
    raw.reserve(FRAME_HEADER_BYTES + frame.payload.size() + FRAME_CRC_BYTES);
    raw.push_back(frame.version);
    raw.push_back(frame.code);
    raw.push_back(frame.seq);
    raw.insert(raw.end(), frame.payload.begin(), frame.payload.end());
    // The checksum is computed before put_u32 appends to raw, so it covers the header and payload
    // but not itself.
    put_u32(raw, crc32_of(raw));
    Bytes line = cobs_encode(raw);
    line.push_back(0);
    return line;
}

std::optional<Frame> decode_frame(std::span<const std::uint8_t> block) {
    if (block.size() > MAX_STUFFED_BYTES) {
        return std::nullopt;
    }
    const std::optional<Bytes> raw = cobs_decode(block);
    // Seven bytes is a frame with an empty payload; with fewer, body_end would wrap below zero or
    // header bytes would be missing.
    if (!raw || raw->size() < FRAME_HEADER_BYTES + FRAME_CRC_BYTES ||
        raw->size() > MAX_FRAME_BYTES) {
        return std::nullopt;
    }
    const std::size_t body_end = raw->size() - FRAME_CRC_BYTES;
    const std::span<const std::uint8_t> all(*raw);
    PayloadReader crc_field(all.subspan(body_end));
    if (crc_field.u32() != crc32_of(all.first(body_end))) {
        return std::nullopt;
    }
    Frame frame;
    frame.version = (*raw)[0];
    frame.code = (*raw)[1];
    frame.seq = (*raw)[2];
    frame.payload.assign(raw->begin() + FRAME_HEADER_BYTES, raw->begin() + body_end);
    return frame;
}

std::vector<Frame> FrameReader::feed(std::span<const std::uint8_t> bytes) {
    std::vector<Frame> frames;
    for (std::uint8_t byte : bytes) {
        if (byte != 0) {
            // Up to 4114 bytes are kept (4096 + 16 + 2); one more sets overflow_, which condemns
            // the block until the next zero.
            if (block_.size() < MAX_STUFFED_BYTES) {
                block_.push_back(byte);
            } else {
                overflow_ = true;
            }
            continue;
        }
        // Zeros in a row enclose an empty block, which is skipped and not counted as dropped.
        if (!block_.empty() || overflow_) {
            std::optional<Frame> frame = overflow_ ? std::nullopt : decode_frame(block_);
            if (frame) {
                frames.push_back(std::move(*frame));
            } else {
                ++dropped_;
            }
        }
        reset();
    }
    return frames;
}

void put_u8(Bytes& out, std::uint8_t value) {
    out.push_back(value);
}

void put_u16(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put_u32(Bytes& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

bool PayloadReader::take(std::size_t n) {
    // Subtracting avoids overflow for a huge n, as pos_ never passes the end. A failure sticks, so
    // a caller may read every field and test complete() once.
    if (failed_ || data_.size() - pos_ < n) {
        failed_ = true;
        return false;
    }
    return true;
}

std::uint8_t PayloadReader::u8() {
    if (!take(1)) return 0;
    return data_[pos_++];
}

std::uint16_t PayloadReader::u16() {
    if (!take(2)) return 0;
    const auto value = static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return value;
}

std::uint32_t PayloadReader::u32() {
    if (!take(4)) return 0;
    std::uint32_t value = 0;
    // The highest byte goes in first: 78 56 34 12 gives 0x12345678.
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | data_[pos_ + static_cast<std::size_t>(i)];
    }
    pos_ += 4;
    return value;
}

Bytes PayloadReader::bytes(std::size_t n) {
    if (!take(n)) return {};
    Bytes out(data_.begin() + static_cast<std::ptrdiff_t>(pos_),
              data_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
    pos_ += n;
    return out;
}

}  // namespace orvex::protocol
