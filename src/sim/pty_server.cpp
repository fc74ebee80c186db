/*
 * Plays the device end of a serial line on a pseudo-terminal. serve() reads bytes from the master
 * side, lets reader_ cut them into frames and passes these to on_frame(), which applies the
 * planned faults, has session_ carry out the request and hands the answer to send(). This all runs
 * on the thread that calls serve(), so the sleeps for line time and latency hold up reading too.
 * The random faults share one seeded generator, so the same draws in the same order give the same
 * faults. The counters are plain integers: read stats() on that thread or after serve() has
 * returned.
 */
#include "sim/pty_server.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace orvex::sim {
namespace {

using Clock = std::chrono::steady_clock;

std::runtime_error system_failure(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

// Options and chip are kept by reference and must outlive the server.
PtyServer::PtyServer(const SimOptions& options, SimulatedChip& chip)
    : options_(options),
      chip_(chip),
      session_(chip, static_cast<std::uint8_t>(options.protocol)),
      rng_(options.seed) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) throw system_failure("Cannot open a pseudo-terminal");
    // The other side cannot be opened by its name before the master is granted and unlocked.
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        throw system_failure("Cannot unlock the pseudo-terminal");
    }
    const char* name = ::ptsname(master_);
    if (name == nullptr) throw system_failure("Cannot name the pseudo-terminal");
    // ptsname() may reuse its buffer at the next call, so the name is copied.
    device_ = name;
    slave_ = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) throw system_failure("Cannot open " + device_);
    // Raw mode turns off echo, newline translation and signal characters, which would change the
    // binary frames. The setting belongs to the terminal and not to this descriptor, so a host
    // that opens the device finds it in force. The master is made non-blocking so that send() can
    // give up on a full buffer.
    termios tio{};
    ::tcgetattr(slave_, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave_, TCSANOW, &tio);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyServer::~PtyServer() {
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
}

// A byte takes ten bits on the line: a start bit, eight data bits and a stop bit. At 115200 baud
// 64 bytes take 64 * 10 * 1000000 / 115200 = 5555 microseconds, rounded down. The product is
// formed first, in 64 bits, to keep the precision.
std::chrono::microseconds PtyServer::line_time(std::size_t bytes) const {
    if (options_.line_rate <= 0) return std::chrono::microseconds(0);
    return std::chrono::microseconds(static_cast<std::int64_t>(bytes) * 10 * 1'000'000 /
                                     options_.line_rate);
}

// A fraction of 0 returns before a number is drawn, so a fault that is switched off does not shift
// the draws of the others. The draw is below 1, so a fraction of 1 hits every time.
bool PtyServer::chance(double fraction) {
    if (fraction <= 0) return false;
    return std::uniform_real_distribution<double>(0, 1)(rng_) < fraction;
}

bool PtyServer::stall_at(SimOptions::Stall::At at, std::uint64_t number) {
    for (const SimOptions::Stall& stall : options_.stalls) {
        if (stall.at == at && stall.number == number) {
            stall_end_ = Clock::now() + stall.time;
            ++stats_.stalls;
            return true;
        }
    }
    return false;
}

bool PtyServer::stalled() const {
    return Clock::now() < stall_end_;
}

void PtyServer::serve(const std::atomic<bool>& stop) {
    std::size_t block_bytes = 0;
    Clock::time_point block_start{};
    while (!stop) {
        pollfd pfd{master_, POLLIN, 0};
        // The timeout bounds how long a set stop flag goes unnoticed while the line is idle. A
        // signal that interrupts poll() also leads back to the test of the flag.
        if (::poll(&pfd, 1, 100) <= 0) continue;
        std::uint8_t buffer[4096];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) {
            if (n < 0 && errno != EAGAIN && errno != EINTR && errno != EIO) {
                throw system_failure("Reading the pseudo-terminal failed");
            }
            // No host has the terminal open: wait for one.
            if (n < 0 && errno == EIO) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        const Clock::time_point now = Clock::now();
        // Feed byte by byte to know where each frame began on the line.
        for (ssize_t i = 0; i < n; ++i) {
            // Tested for each byte, since on_frame() may begin a stall while the buffer still
            // holds more. Bytes lost here do not raise bytes_in: with stalls planned at bytes 100
            // and 101, the second begins at the first byte after the first stall has ended.
            if (stalled()) {
                ++stats_.stalled_bytes;
                continue;
            }
            ++stats_.bytes_in;
            if (stall_at(SimOptions::Stall::At::byte, stats_.bytes_in)) {
                ++stats_.stalled_bytes;
                continue;
            }
            // A block can span several reads, so its start and length are kept across the outer
            // loop. Its length includes the closing zero byte.
            if (block_bytes == 0) block_start = now;
            ++block_bytes;
            // dropped() is a running total, so the difference is what this one byte added.
            const std::size_t before = reader_.dropped();
            std::vector<protocol::Frame> frames = reader_.feed(std::span(buffer + i, 1));
            stats_.bad_frames += reader_.dropped() - before;
            if (buffer[i] == 0) {
                for (const protocol::Frame& frame : frames)
                    on_frame(frame, block_start, block_bytes);
                block_bytes = 0;
            }
        }
    }
}

void PtyServer::on_frame(const protocol::Frame& frame, Clock::time_point first_byte,
                         std::size_t line_bytes) {
    if (frame.is_response()) return;
    ++stats_.frames_received;
    if (!first_request_) {
        first_request_ = first_byte;
    } else if (last_answer_ > *first_request_ && first_byte > last_answer_) {
        stats_.host_seconds += std::chrono::duration<double>(first_byte - last_answer_).count();
    }
    // The request's last byte arrives one line time after its first.
    std::this_thread::sleep_until(first_byte + line_time(line_bytes));
    if (chance(options_.drop)) {
        ++stats_.lost;
        return;
    }
    if (chance(options_.corrupt)) {
        ++stats_.spoilt;  // the loader's reader would drop it
        return;
    }
    // Must come before the test of the state, or a chip that dropped the link could never be found
    // again.
    if (frame.code == static_cast<std::uint8_t>(protocol::Command::sync)) chip_.on_sync();
    if (chip_.state() != LineState::answering) return;
    std::optional<protocol::Frame> answer = session_.handle(frame);
    stats_.executed = session_.executed();
    if (stall_at(SimOptions::Stall::At::request, stats_.frames_received)) return;
    // The request may have made the chip drop the link: then its answer is never sent.
    if (!answer || chip_.state() != LineState::answering) return;
    if (options_.latency_ms > 0) {
        std::this_thread::sleep_for(
            std::chrono::microseconds(static_cast<std::int64_t>(options_.latency_ms * 1000)));
    }
    protocol::Bytes line = protocol::encode_frame(*answer);
    // Unlike a request lost above, this one has been carried out, so a host that repeats it meets
    // a chip that may have changed.
    if (chance(options_.drop)) {
        ++stats_.lost;
        return;
    }
    if (chance(options_.corrupt)) {
        ++stats_.spoilt;
        // Flips one bit of one byte, so the line keeps its length: 0x41 with bit 3 flipped becomes
        // 0x49.
        const std::size_t at = std::uniform_int_distribution<std::size_t>(0, line.size() - 1)(rng_);
        line[at] ^= static_cast<std::uint8_t>(1U << std::uniform_int_distribution<int>(0, 7)(rng_));
    }
    send(std::move(line));
}

void PtyServer::send(protocol::Bytes line) {
    // The answer is complete at the host one line time after it started.
    std::this_thread::sleep_for(line_time(line.size()));
    // A host that stopped reading loses the answer rather than stalling the chip.
    const Clock::time_point give_up = Clock::now() + std::chrono::seconds(1);
    std::size_t done = 0;
    while (done < line.size() && Clock::now() < give_up) {
        // A write may take only part of the line, so the loop goes on from what is done.
        const ssize_t n = ::write(master_, line.data() + done, line.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return;  // the host went away; its next sync starts afresh
        } else {
            // The buffer is full: wait for room in short steps, so that the time limit is tested
            // again.
            pollfd pfd{master_, POLLOUT, 0};
            ::poll(&pfd, 1, 100);
        }
    }
    stats_.bytes_out += line.size();
    ++stats_.answers_sent;
    last_answer_ = Clock::now();
}

SimStats PtyServer::stats() const {
    SimStats out = stats_;
    out.data_bytes = chip_.data_bytes();
    out.register_writes = chip_.register_writes();
    out.paused_us = static_cast<std::uint64_t>(chip_.paused().count());
    if (first_request_) {
        out.busy_seconds = std::chrono::duration<double>(last_answer_ - *first_request_).count();
    }
    return out;
}

}  // namespace orvex::sim
