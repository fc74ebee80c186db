// Requests from the host to the chip, as the simulator's loader reads them off the line: frames
// cut by its frame reader (in two reads) and carried out by its session over a blank virtual chip.
// Each request must get one answer: a response to its command and sequence number that reads back
// unchanged from its own encoding. A request sent again (a retry) gets the same answer and is not
// carried out again. Else the target aborts.
//
// The input is the first byte, which picks the chip, then records: a length L, then L bytes of
// flags, command, sequence number and payload. Each record is encoded as a frame (so the payloads
// reach the session past the checksum); flag bit 0 sends it twice, bit 1 spoils one byte of it on
// the line, bit 2 gives it the version flags >> 3 instead of the protocol's.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "chips/chip_list.h"
#include "link/protocol/frame.h"
#include "link/protocol/messages.h"
#include "sim/simulated_chip.h"

namespace protocol = orvex::protocol;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ::setenv("ORVEX_EFUSE_DEFS", ORVEX_SOURCE_DIR "/efuse_defs", 0);
    return 0;
}

namespace {

// The simulator's chip without the waits a write may ask for (up to 71 minutes each, which the
// loader sleeps out): everything else goes to the chip as it is.
class NoWaitChip : public protocol::LoaderBackend {
  public:
    explicit NoWaitChip(orvex::sim::SimulatedChip& chip) : chip_(chip) {}
    protocol::ChipIdentity identity() override { return chip_.identity(); }
    std::uint32_t read_reg(std::uint32_t addr) override { return chip_.read_reg(addr); }
    void write_reg(const protocol::WriteRegRequest& request) override {
        protocol::WriteRegRequest now = request;
        now.delay_before_us = now.delay_after_us = 0;
        chip_.write_reg(now);
    }
    void update_reg(const protocol::UpdateRegRequest& request) override {
        chip_.update_reg(request);
    }
    std::uint32_t read_efuse(std::uint16_t word) override { return chip_.read_efuse(word); }

  private:
    orvex::sim::SimulatedChip& chip_;
};

void check_answer(const protocol::Frame& request, const std::optional<protocol::Frame>& answer) {
    if (request.is_response()) {
        if (answer) std::abort();  // the loader never answers a response
        return;
    }
    if (!answer || !answer->is_response() || answer->seq != request.seq ||
        (answer->code & ~protocol::RESPONSE_BIT) != request.code) {
        std::abort();
    }
    protocol::FrameReader reader;
    const std::vector<protocol::Frame> back = reader.feed(protocol::encode_frame(*answer));
    if (back.size() != 1 || back.front() != *answer) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto chips = orvex::chip_descriptions();
    orvex::sim::SimOptions options;
    options.chip = std::string(chips[data[0] % chips.size()]->key);
    orvex::sim::SimulatedChip chip(options);  // no eFuse file: a blank chip in memory
    NoWaitChip backend(chip);
    protocol::LoaderSession session(backend);

    protocol::Bytes line;
    for (std::size_t at = 1; at < size;) {
        const std::size_t length = std::min<std::size_t>(data[at], size - at - 1);
        const std::uint8_t* record = data + at + 1;
        at += 1 + length;
        if (length < 3) continue;
        const std::uint8_t flags = record[0];
        protocol::Frame frame;
        frame.version =
            (flags & 4) ? static_cast<std::uint8_t>(flags >> 3) : protocol::PROTOCOL_VERSION;
        frame.code = record[1];
        frame.seq = record[2];
        frame.payload.assign(record + 3, record + length);
        protocol::Bytes bytes = protocol::encode_frame(frame);
        if (flags & 2) bytes[frame.seq % bytes.size()] ^= 0x5a;
        for (int copies = (flags & 1) ? 2 : 1; copies > 0; --copies) {
            line.insert(line.end(), bytes.begin(), bytes.end());
        }
    }
    protocol::FrameReader reader;
    const std::size_t half = line.size() / 2;
    std::vector<protocol::Frame> frames = reader.feed(std::span(line).first(half));
    for (protocol::Frame& frame : reader.feed(std::span(line).subspan(half))) {
        frames.push_back(std::move(frame));
    }

    for (const protocol::Frame& frame : frames) {
        if (frame.code == static_cast<std::uint8_t>(protocol::Command::sync)) chip.on_sync();
        const std::optional<protocol::Frame> answer = session.handle(frame);
        check_answer(frame, answer);
        if (frame.is_response() || frame.code == static_cast<std::uint8_t>(protocol::Command::sync))
            continue;
        const std::uint64_t executed = session.executed();
        if (session.handle(frame) != answer || session.executed() != executed) std::abort();
    }
    return 0;
}
