#pragma once

#include <atomic>
#include <cstdint>
#include <random>
#include <string>

#include "link/protocol/frame.h"
#include "link/protocol/loader_session.h"
#include "sim/simulated_chip.h"

namespace orvex::sim {

// What the simulator saw, for tests and the benchmark.
struct SimStats {
    std::uint64_t frames_received = 0;  // valid request frames, before any fault
    std::uint64_t bad_frames = 0;       // blocks that were no valid frame
    std::uint64_t answers_sent = 0;
    std::uint64_t executed = 0;       // requests carried out (repeats not counted)
    std::uint64_t spoilt = 0;         // frames spoilt on purpose, either way
    std::uint64_t lost = 0;           // frames lost on purpose, either way
    std::uint64_t stalls = 0;         // stalls begun
    std::uint64_t stalled_bytes = 0;  // bytes received during a stall, and lost
    std::uint64_t bytes_in = 0;
    std::uint64_t bytes_out = 0;
    std::uint64_t data_bytes = 0;       // register bytes the requests had to move
    std::uint64_t register_writes = 0;  // register writes the chip was asked for
    std::uint64_t paused_us = 0;        // pauses the requests asked for, writes' delays included
    double busy_seconds = 0;            // from the first request received to the last answer sent
    double host_seconds = 0;  // of that, the host's own time: from an answer to its next request
};

// Serves the chip on a new pseudo-terminal until `stop` becomes true.
class PtyServer {
  public:
    PtyServer(const SimOptions& options, SimulatedChip& chip);
    ~PtyServer();
    PtyServer(const PtyServer&) = delete;
    PtyServer& operator=(const PtyServer&) = delete;

    // The device path a host opens.
    const std::string& device() const { return device_; }
    void serve(const std::atomic<bool>& stop);
    SimStats stats() const;

  private:
    void on_frame(const protocol::Frame& frame, std::chrono::steady_clock::time_point first_byte,
                  std::size_t line_bytes);
    void send(protocol::Bytes line);
    bool chance(double fraction);
    // Begins the stall planned for this request or byte number, if any.
    bool stall_at(SimOptions::Stall::At at, std::uint64_t number);
    bool stalled() const;
    std::chrono::microseconds line_time(std::size_t bytes) const;

    const SimOptions& options_;
    SimulatedChip& chip_;
    protocol::LoaderSession session_;
    protocol::FrameReader reader_;
    std::mt19937 rng_;
    int master_ = -1;
    int slave_ = -1;  // held open so the terminal lives between hosts
    std::string device_;
    SimStats stats_;
    std::optional<std::chrono::steady_clock::time_point> first_request_;
    std::chrono::steady_clock::time_point last_answer_{};
    std::chrono::steady_clock::time_point stall_end_{};
};

}  // namespace orvex::sim
