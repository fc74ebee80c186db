// Bytes from the serial line: the frame reader, and every payload decoder on what it finds. A
// frame that decodes must also survive its own encoding unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "link/protocol/frame.h"
#include "link/protocol/messages.h"

namespace protocol = orvex::protocol;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    protocol::FrameReader reader;
    // Two feeds, so that a frame split across reads is exercised too.
    const std::size_t half = size / 2;
    std::vector<protocol::Frame> frames = reader.feed(std::span(data, half));
    for (protocol::Frame& frame : reader.feed(std::span(data + half, size - half))) {
        frames.push_back(std::move(frame));
    }
    for (const protocol::Frame& frame : frames) {
        const protocol::Bytes& payload = frame.payload;
        (void)protocol::is_sync_payload(payload);
        (void)protocol::decode_identity(payload);
        (void)protocol::decode_u32(payload);
        (void)protocol::decode_u16(payload);
        (void)protocol::decode_write_reg(payload);
        (void)protocol::decode_update_reg(payload);
        if (const auto runs = protocol::decode_read_regs(payload)) {
            (void)protocol::total_words(*runs);
        }
        (void)protocol::decode_words(payload);
        (void)protocol::command_name(frame.code);

        const protocol::Bytes line = protocol::encode_frame(frame);
        protocol::FrameReader again;
        const std::vector<protocol::Frame> back = again.feed(line);
        if (back.size() != 1 || back.front() != frame) std::abort();
    }
    return 0;
}
