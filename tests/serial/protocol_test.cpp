// The frame codec and both sides of the protocol, over a loopback channel with planned faults.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <random>
#include <string_view>

#include "link/protocol/client.h"
#include "link/protocol/cobs.h"
#include "link/protocol/frame.h"
#include "link/protocol/loader_session.h"
#include "link/protocol/register_script.h"
#include "serial/loopback_channel.h"

namespace orvex::testing {
namespace {

using protocol::Bytes;
using protocol::Frame;

// About one byte in zero_in is forced to 0, so the data has many short runs; zero_in must not be
// 0. The caller's seeded generator makes each run of the tests see the same bytes.
Bytes random_bytes(std::mt19937& rng, std::size_t n, int zero_in = 4) {
    Bytes out(n);
    for (auto& b : out) b = rng() % zero_in == 0 ? 0 : static_cast<std::uint8_t>(rng());
    return out;
}

TEST(Cobs, RoundTripsAndNeverEmitsZero) {
    std::mt19937 rng(7);
    // A COBS code byte covers at most 254 data bytes, so 253, 254 and 255 sit just below, at and
    // just above the point where a second code is needed.
    std::vector<Bytes> cases = {
        {}, {0}, {0, 0}, {1}, Bytes(253, 5), Bytes(254, 5), Bytes(255, 5), Bytes(600, 9)};
    // A full run of 254 carries no implied zero, so the real zero after it has to be encoded
    // separately and must not get lost.
    Bytes run_then_zero(254, 3);
    run_then_zero.push_back(0);
    cases.push_back(run_then_zero);
    for (int i = 0; i < 50; ++i) cases.push_back(random_bytes(rng, rng() % 700));
    for (const Bytes& data : cases) {
        const Bytes stuffed = protocol::cobs_encode(data);
        EXPECT_EQ(std::count(stuffed.begin(), stuffed.end(), 0), 0);
        const auto decoded = protocol::cobs_decode(stuffed);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, data);
    }
}

// A code n promises n - 1 data bytes before the next code, so 3 needs two bytes after it, both
// non-zero.
TEST(Cobs, RejectsInvalidStuffing) {
    EXPECT_FALSE(protocol::cobs_decode(Bytes{0}));        // a zero code
    EXPECT_FALSE(protocol::cobs_decode(Bytes{3, 1}));     // run overshoots the end
    EXPECT_FALSE(protocol::cobs_decode(Bytes{3, 0, 1}));  // zero inside a run
}

// Fixed content keeps failures repeatable, and the zero words in it give the stuffing something to
// replace.
Frame sample_frame() {
    return protocol::make_request(protocol::Command::write_reg, 0x42,
                                  protocol::encode_write_reg({0x60008800, 0, 0xFFFFFFFF, 0, 1000}));
}

TEST(Frame, RoundTripsThroughTheLineForm) {
    const Frame frame = sample_frame();
    const Bytes line = protocol::encode_frame(frame);
    // Together with the count below, this shows that the only zero in the line is the closing one;
    // decode_frame takes the block without it.
    ASSERT_EQ(line.back(), 0);
    EXPECT_EQ(std::count(line.begin(), line.end(), 0), 1);
    EXPECT_EQ(protocol::decode_frame(std::span(line).first(line.size() - 1)), frame);
}

// Both ends of the line compute the checksum with the same code, so a round trip cannot show a
// wrong one: the published check values of the CRC-32 can.
TEST(Frame, ChecksumIsTheStandardCrc32) {
    const auto crc = [](std::string_view text) {
        return protocol::crc32_of(
            std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    };
    // The standard start value and final inversion cancel out when there is no data, which leaves
    // 0.
    EXPECT_EQ(crc(""), 0u);
    EXPECT_EQ(crc("123456789"), 0xCBF43926u);
    EXPECT_EQ(crc("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
}

TEST(Frame, EveryFlippedBitIsDetected) {
    const Bytes line = protocol::encode_frame(sample_frame());
    // A view into line, which therefore has to stay alive; the closing zero is left out because it
    // is not part of the block.
    const std::span block = std::span(line).first(line.size() - 1);
    for (std::size_t i = 0; i < block.size(); ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            Bytes spoilt(block.begin(), block.end());
            // The flip may hit a COBS code as well as frame data, so the refusal can come from the
            // unstuffing or from the checks after it.
            spoilt[i] ^= static_cast<std::uint8_t>(1 << bit);
            EXPECT_FALSE(protocol::decode_frame(spoilt)) << "byte " << i << " bit " << bit;
        }
    }
}

TEST(Frame, DecoderRejectsShortAndOversizedBlocks) {
    EXPECT_FALSE(protocol::decode_frame(Bytes{}));
    // The six bytes are validly stuffed, so it is the frame inside that gets refused and not the
    // stuffing.
    EXPECT_FALSE(protocol::decode_frame(protocol::cobs_encode(Bytes{1, 2, 3, 4, 5, 6})));
    Frame huge = sample_frame();
    // One byte over the limit, to test the bound itself.
    huge.payload.assign(protocol::MAX_PAYLOAD_BYTES + 1, 1);
    const Bytes line = protocol::encode_frame(huge);
    EXPECT_FALSE(protocol::decode_frame(std::span(line).first(line.size() - 1)));
}

TEST(FrameReader, FindsFramesBetweenNoiseInAnyPieces) {
    std::mt19937 rng(11);
    std::vector<Frame> sent;
    // Noise before the first frame, ended by a zero as a sender does before its first frame.
    Bytes stream = random_bytes(rng, 40);
    stream.push_back(0);
    for (std::uint8_t seq = 0; seq < 20; ++seq) {
        // Sequence number and address differ in each frame, from 0x60008000 to 0x6000804C, so a
        // lost, repeated or swapped frame shows in the comparison.
        Frame frame = protocol::make_request(protocol::Command::read_reg, seq,
                                             protocol::encode_u32(0x60008000u + 4 * seq));
        sent.push_back(frame);
        const Bytes line = protocol::encode_frame(frame);
        stream.insert(stream.end(), line.begin(), line.end());
        if (seq % 5 == 0) {
            Bytes noise = random_bytes(rng, 30);
            // Ends the noise block; without it the noise would run into the next frame and spoil
            // it.
            noise.push_back(0);
            stream.insert(stream.end(), noise.begin(), noise.end());
        }
    }
    // One byte at a time splits every frame, 7 bytes cut them at shifting places, and the last
    // size hands over everything in one call.
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, stream.size()}) {
        protocol::FrameReader reader;
        std::vector<Frame> got;
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            const auto part = std::span(stream).subspan(at, std::min(piece, stream.size() - at));
            for (Frame& f : reader.feed(part)) got.push_back(f);
        }
        EXPECT_EQ(got, sent) << "pieces of " << piece;
        EXPECT_GT(reader.dropped(), 0U);
    }
}

TEST(FrameReader, DropsAnEndlessBlockAndRecovers) {
    protocol::FrameReader reader;
    // Holds no zero, so the block never ends and grows past the largest frame.
    const Bytes endless(3 * protocol::MAX_FRAME_BYTES, 0x55);
    EXPECT_TRUE(reader.feed(endless).empty());
    const Bytes line = protocol::encode_frame(sample_frame());
    // The leading zero closes the endless block, so the frame after it starts afresh; the whole
    // run counts as one drop.
    Bytes next{0};
    next.insert(next.end(), line.begin(), line.end());
    const auto frames = reader.feed(next);
    ASSERT_EQ(frames.size(), 1U);
    EXPECT_EQ(frames[0], sample_frame());
    EXPECT_EQ(reader.dropped(), 1U);
}

TEST(Messages, PayloadsRoundTripAndWrongSizesAreRefused) {
    protocol::ChipIdentity id;
    id.chip_name = "SORVIN";
    id.major = 0;
    id.minor = 4;
    id.crystal_mhz = 40;
    id.has_security_info = true;
    id.security_flags = 4;
    id.usb_pid = 0x1001;
    id.stub_running = true;
    id.max_batch_words = 256;
    const Bytes encoded = protocol::encode_identity(id);
    EXPECT_EQ(protocol::decode_identity(encoded), id);
    EXPECT_FALSE(protocol::decode_identity(Bytes(encoded.begin(), encoded.end() - 1)));
    Bytes bad_name = encoded;
    // The size is still right here, so the refusal is for the control character alone.
    bad_name[1] = '\n';
    EXPECT_FALSE(protocol::decode_identity(bad_name));

    const std::vector<protocol::RegisterRun> runs = {{0x60008800, 6}, {0x6000882C, 8}};
    EXPECT_EQ(protocol::decode_read_regs(protocol::encode_read_regs(runs)), runs);
    Bytes lying_count = protocol::encode_read_regs(runs);
    // Claims three runs where the payload holds two.
    lying_count[0] = 3;
    EXPECT_FALSE(protocol::decode_read_regs(lying_count));
    EXPECT_FALSE(protocol::decode_u32(Bytes{1, 2, 3}));
    EXPECT_FALSE(protocol::decode_words(Bytes{1, 2, 3, 4, 5}));
}

// A chip of a few registers that records what was written.
class RegisterChip : public protocol::LoaderBackend {
  public:
    std::map<std::uint32_t, std::uint32_t> regs;
    int writes = 0;
    protocol::ChipIdentity identity() override {
        protocol::ChipIdentity id;
        id.chip_name = "TESTCHIP";
        id.max_batch_words = 16;
        return id;
    }
    // A register that was never written reads as 0, because the map creates it on access.
    std::uint32_t read_reg(std::uint32_t addr) override { return regs[addr]; }
    void write_reg(const protocol::WriteRegRequest& r) override {
        ++writes;
        // Stands in for a chip that refuses a write; the refusal test expects this text to reach
        // the host unchanged.
        if (r.addr == 0xBAD) throw std::runtime_error("Error in coding scheme data");
        regs[r.addr] = r.value & r.mask;
    }
    void update_reg(const protocol::UpdateRegRequest& r) override { regs[r.addr] |= r.value; }
    std::uint32_t read_efuse(std::uint16_t word) override { return 0xE0 + word; }
};

struct ClientFixture : ::testing::Test {
    RegisterChip chip;
    LoopbackChannel channel{chip};
    protocol::ProtocolClient client{channel, "/dev/test", 115200, short_deadline()};

    static protocol::ClientTimings short_deadline() {
        protocol::ClientTimings timings;
        timings.answer_deadline = std::chrono::milliseconds(2500);
        return timings;
    }

    void write(std::uint32_t addr, std::uint32_t value) {
        client.transact(protocol::Command::write_reg, protocol::encode_write_reg({addr, value}));
    }
    std::uint32_t read(std::uint32_t addr) {
        return *protocol::decode_u32(
            client.transact(protocol::Command::read_reg, protocol::encode_u32(addr)));
    }
};

TEST_F(ClientFixture, AnsweredRequestsAndBatchedRead) {
    ASSERT_TRUE(client.sync(1));
    write(0x10, 7);
    write(0x14, 8);
    EXPECT_EQ(read(0x10), 7U);
    const auto words = protocol::decode_words(
        client.transact(protocol::Command::read_regs, protocol::encode_read_regs({{0x10, 2}})));
    EXPECT_EQ(words, (std::vector<std::uint32_t>{7, 8}));
    EXPECT_EQ(*protocol::decode_u32(
                  client.transact(protocol::Command::read_efuse, protocol::encode_u16(6))),
              0xE6U);
    EXPECT_EQ(client.counters().round_trips, 6U);
    EXPECT_EQ(client.counters().retries, 0U);
}

TEST_F(ClientFixture, LostOrSpoiltFramesAreRetriedAndCarriedOutOnce) {
    // Request 0 is spoilt on the way, the answer to request 1 is lost, the answer to 3 spoilt.
    channel.request_fault = [](std::size_t n) { return n == 0 ? Fault::corrupt : Fault::none; };
    // Counts only answers the chip really gave. Request 0 got none, so answer 0 belongs to request
    // 1, and answer 2 to request 3, the first send of the second write.
    channel.response_fault = [](std::size_t n) {
        return n == 0 ? Fault::drop : n == 2 ? Fault::corrupt : Fault::none;
    };
    write(0x10, 1);  // first send spoilt, second answered but lost, third answered from memory
    write(0x14, 2);  // first answer spoilt, then answered from memory
    EXPECT_EQ(read(0x10), 1U);
    // Five sends carried the two writes, yet the chip saw each once: the session repeats its
    // stored answer to a resent request. The read makes the third executed command.
    EXPECT_EQ(chip.writes, 2);
    EXPECT_EQ(channel.session().executed(), 3U);
    EXPECT_EQ(client.counters().retries, 3U);
}

TEST_F(ClientFixture, ASilentChipEndsWithAClearError) {
    channel.silent = true;
    EXPECT_FALSE(client.sync(2));
    const auto start = std::chrono::steady_clock::now();
    try {
        read(0x10);
        FAIL() << "no error";
    } catch (const protocol::ChipNotAnswering& error) {
        EXPECT_STREQ(error.what(),
                     "The chip on /dev/test stopped answering: no valid answer to READ_REG within "
                     "2.5 s.");
    }
    // Given up at the deadline, not after a count of sends.
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(2500));
    EXPECT_LT(waited, std::chrono::milliseconds(3500));
    EXPECT_GE(client.counters().retries, 3U);
}

// The chip carries a write out, then hears and says nothing for a while: the host sends the
// write again until the chip answers, from its memory, without writing a second time.
TEST_F(ClientFixture, AStallShorterThanTheDeadlineIsRiddenOutWithoutRepeatingTheRequest) {
    channel.stall_at = 1;
    channel.stall_time = std::chrono::milliseconds(1500);
    write(0x10, 1);
    write(0x14, 2);  // request 1: carried out, then the stall
    write(0x18, 3);
    EXPECT_EQ(chip.writes, 3);
    EXPECT_EQ(channel.session().executed(), 3U);
    EXPECT_GE(client.counters().retries, 2U);
    EXPECT_EQ(read(0x14), 2U);
}

TEST_F(ClientFixture, TheChipsRefusalsBecomeFatalErrors) {
    try {
        write(0xBAD, 1);
        // Caught ahead of FatalError so that a missing answer cannot pass for a refusal.
        FAIL() << "no error";
    } catch (const protocol::ChipNotAnswering&) {
        FAIL() << "the chip did answer";
    } catch (const FatalError& error) {
        EXPECT_STREQ(error.what(), "Error in coding scheme data");
    }
    // More words than the chip answers at once.
    EXPECT_THROW(
        client.transact(protocol::Command::read_regs, protocol::encode_read_regs({{0x10, 17}})),
        FatalError);
    // A payload that does not fit the command.
    EXPECT_THROW(client.transact(protocol::Command::read_reg, Bytes{1, 2}), FatalError);
}

TEST(LoaderSession, AnswersAnotherProtocolVersionWithItsOwn) {
    RegisterChip chip;
    protocol::LoaderSession session(chip);
    Frame request = protocol::make_request(protocol::Command::identify, 1);
    request.version = protocol::LATEST_PROTOCOL_VERSION + 1;
    const auto answer = session.handle(request);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->payload,
              (Bytes{static_cast<std::uint8_t>(protocol::Status::unsupported_version),
                     protocol::LATEST_PROTOCOL_VERSION}));
    EXPECT_FALSE(session.handle(*answer));  // a response is not answered
}

// A script ends at the first stop_unless whose register does not match (nothing after it is
// carried out, its number comes back); a repeat of the script after a lost answer is not run again.
TEST(LoaderSession, ScriptEndsAtAFailedCheckAndARepeatIsNotRunAgain) {
    using Kind = protocol::ScriptStep::Kind;
    const std::vector<protocol::ScriptStep> steps = {
        {.kind = Kind::write, .addr = 0x10, .value = 1},
        {.kind = Kind::read_run, .addr = 0x20, .count = 1},
        {.kind = Kind::stop_unless, .addr = 0x1C, .value = 0, .mask = 0x0F, .count = 2},
        {.kind = Kind::write, .addr = 0x14, .value = 2},
        {.kind = Kind::read_run, .addr = 0x20, .count = 1},
    };
    ASSERT_EQ(protocol::decode_script(protocol::encode_script(steps))->steps, steps);
    struct Case {
        std::uint32_t error_word;
        std::optional<std::uint16_t> stopped_at;
        std::vector<std::uint32_t> words;
        int writes;
    };
    const Case cases[] = {
        {0x30, std::nullopt, {0x30, 0x30}, 2},  // bits outside the mask: a clean report
        {0x31, 2, {0x31}, 1},
    };
    for (const Case& c : cases) {
        RegisterChip chip;
        chip.regs[0x20] = c.error_word;
        protocol::LoaderSession session(chip);
        const Frame request = protocol::make_request(protocol::Command::run_script, 7,
                                                     protocol::encode_script(steps), 2);
        const auto answer = session.handle(request);
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->payload.at(0), static_cast<std::uint8_t>(protocol::Status::ok));
        protocol::AnswerMemory host_memory;
        const auto script_answer =
            host_memory.decode(Bytes(answer->payload.begin() + 1, answer->payload.end()),
                               protocol::read_addresses(steps), true);
        ASSERT_TRUE(script_answer);
        EXPECT_EQ(script_answer->stopped_at_step, c.stopped_at) << c.error_word;
        EXPECT_EQ(script_answer->words, c.words) << c.error_word;
        EXPECT_EQ(chip.regs.contains(0x14), c.writes == 2) << c.error_word;
        EXPECT_EQ(session.handle(request), answer);
        EXPECT_EQ(chip.writes, c.writes) << c.error_word;
        EXPECT_EQ(session.executed(), 1U);
    }
}

}  // namespace
}  // namespace orvex::testing
