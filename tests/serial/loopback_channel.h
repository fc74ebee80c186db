#pragma once

// A chip on the other end of a byte channel, without a port or any waiting: what the host writes
// is answered at once by a loader session, through a fault plan that can lose or spoil frames.
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "link/protocol/byte_channel.h"
#include "link/protocol/loader_session.h"

namespace orvex::testing {

enum class Fault { none, drop, corrupt };

class LoopbackChannel : public protocol::ByteChannel {
  public:
    explicit LoopbackChannel(protocol::LoaderBackend& backend) : session_(backend) {}

    // Decides the fate of the n-th request and the n-th response (counting from 0).
    std::function<Fault(std::size_t)> request_fault = [](std::size_t) { return Fault::none; };
    std::function<Fault(std::size_t)> response_fault = [](std::size_t) { return Fault::none; };
    bool silent = false;
    // Until then the chip hears nothing and says nothing (an adapter that stalls); the request
    // that starts it, though, is carried out.
    std::optional<Clock::time_point> stall_until;
    // The request (counting from 0) at which a stall of `stall_time` begins.
    std::optional<std::size_t> stall_at;
    std::chrono::milliseconds stall_time{0};

    void write(std::span<const std::uint8_t> bytes) override {
        for (protocol::Frame& request : reader_.feed(bytes)) {
            if (stall_until && Clock::now() < *stall_until) continue;
            const std::size_t n = requests_++;
            const Fault in = request_fault(n);
            if (silent || in == Fault::drop) continue;
            if (in == Fault::corrupt) continue;  // the chip's reader drops a spoilt frame
            std::optional<protocol::Frame> response = session_.handle(request);
            if (stall_at == n) {
                stall_until = Clock::now() + stall_time;
                continue;
            }
            if (!response) continue;
            protocol::Bytes line = protocol::encode_frame(*response);
            const Fault out = response_fault(responses_++);
            if (out == Fault::drop) continue;
            if (out == Fault::corrupt) line[line.size() / 2] ^= 0x10;
            inbox_.insert(inbox_.end(), line.begin(), line.end());
        }
    }
    // Nothing to read waits out the deadline, as a port would.
    std::vector<std::uint8_t> read_until(Clock::time_point deadline) override {
        if (inbox_.empty()) std::this_thread::sleep_until(deadline);
        return std::exchange(inbox_, {});
    }
    void discard_input() override { inbox_.clear(); }

    const protocol::LoaderSession& session() const { return session_; }

  private:
    protocol::LoaderSession session_;
    protocol::FrameReader reader_;
    std::vector<std::uint8_t> inbox_;
    std::size_t requests_ = 0;
    std::size_t responses_ = 0;
};

}  // namespace orvex::testing
