#pragma once

#include <chrono>
#include <cstdint>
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
    // How long an answer may take beyond the time its bytes need on the line.
    std::chrono::milliseconds answer_timeout{200};
    // Sends of one request before the chip counts as gone.
    int attempts = 4;
    // How long one sync attempt waits for its answer.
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
    ProtocolClient(ByteChannel& channel, std::string line_name, int baud,
                   ClientTimings timings = {});

    // One sync attempt: true when the chip answered it.
    bool try_sync();
    // Sends a request until it is answered and gives the answer's body. ChipNotAnswering when no
    // valid answer came after every attempt; FatalError when the chip answered with an error.
    // `chip_time` is time the chip spends on the request (a delay it was asked for).
    Bytes transact(Command command, const Bytes& payload,
                   std::chrono::microseconds chip_time = std::chrono::microseconds(0));

    const LinkCounters& counters() const { return counters_; }
    int baud() const { return baud_; }

  private:
    // The first frame answering `request`, or nothing at the deadline.
    std::optional<Frame> await_answer(const Frame& request,
                                      ByteChannel::Clock::time_point deadline);
    std::chrono::microseconds line_time(std::size_t bytes) const;
    void send(const Bytes& bytes);

    ByteChannel& channel_;
    std::string line_name_;
    int baud_;
    ClientTimings timings_;
    FrameReader reader_;
    std::uint8_t next_seq_;
    LinkCounters counters_;
};

}  // namespace orvex::protocol
