#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "core/fatal_error.h"
#include "link/protocol/byte_channel.h"
#include "link/protocol/messages.h"

// The host's side of the protocol: one request at a time, each answered or retried.
namespace orvex::protocol {

// The chip gave no valid answer: it stopped answering, or never did.
class ChipNotAnswering : public FatalError {
  public:
    using FatalError::FatalError;
};

struct ClientTimings {
    // How long the first send of a request waits for its answer beyond the time its bytes need on
    // the line (and the loader's usual latency, as measured); each later send waits twice as
    // long as the one before, up to `longest_resend_wait`.
    std::chrono::milliseconds answer_timeout{200};
    std::chrono::milliseconds longest_resend_wait{1000};
    // How long a request may go unanswered, however often it is sent, before the chip counts as
    // gone: a USB-serial adapter that stalls for a few seconds is ridden out.
    std::chrono::milliseconds answer_deadline{10'000};
    // How long the first sync of a round waits for its answer; each next one waits half as long
    // again, and a late answer to an earlier sync of the round still counts.
    std::chrono::milliseconds sync_timeout{100};
};

// What went over the line, for progress and benchmark figures.
struct LinkCounters {
    std::uint64_t round_trips = 0;  // requests answered
    std::uint64_t retries = 0;      // sends after the first of a request
    std::uint64_t bytes_sent = 0;
    std::uint64_t bytes_received = 0;
};

class ProtocolClient {
  public:
    // `line_name` names the port in messages; `baud` sets how long bytes take on the line.
    // `highest_version` is the highest protocol version offered when synchronising.
    ProtocolClient(ByteChannel& channel, std::string line_name, int baud,
                   ClientTimings timings = {},
                   std::uint8_t highest_version = LATEST_PROTOCOL_VERSION);

    // Up to `attempts` syncs, each waiting longer than the one before: true when the chip
    // answered one of them. The answer sets the protocol version of the session.
    bool sync(int attempts);
    // The version the session speaks: the lower of ours and the loader's highest.
    std::uint8_t version() const { return version_; }
    // Sends a request until it is answered and gives the answer's body. ChipNotAnswering when no
    // valid answer came before the answer deadline; FatalError when the chip answered with an
    // error.
    // `chip_time` is time the chip spends on the request (a delay it was asked for).
    // `longest_chip_time` is how long the chip may take at most (waits that may run to their
    // limit): the deadline grows by it.
    Bytes transact(Command command, const Bytes& payload,
                   std::chrono::microseconds chip_time = std::chrono::microseconds(0),
                   std::chrono::microseconds longest_chip_time = std::chrono::microseconds(0));

    const LinkCounters& counters() const { return counters_; }
    int baud() const { return baud_; }

  private:
    using Clock = ByteChannel::Clock;

    // The first frame that `answers` accepts, or nothing at the deadline.
    std::optional<Frame> await_answer(const std::function<bool(const Frame&)>& answers,
                                      Clock::time_point deadline);
    std::chrono::microseconds line_time(std::size_t bytes) const;
    void send(const Bytes& bytes);
    // Learns how long the loader takes beyond the line time, from an answer to a first send.
    void note_latency(Clock::duration beyond_line_time);

    ByteChannel& channel_;
    std::string line_name_;
    int baud_;
    ClientTimings timings_;
    FrameReader reader_;
    std::uint8_t next_seq_;
    std::uint8_t highest_version_;
    std::uint8_t version_ = PROTOCOL_VERSION;
    LinkCounters counters_;
    // The loader's usual time beyond the line time, smoothed over recent answers.
    Clock::duration latency_{};
};

}  // namespace orvex::protocol
