/*
 * Runs the requesting side of a framed serial protocol. try_sync and transact each build a request
 * with a fresh sequence number, send it and wait in await_answer, which feeds the incoming bytes
 * to the shared frame reader until the matching answer or the deadline comes. try_sync makes one
 * attempt and reports silence as false; transact repeats its request and throws when no usable
 * answer comes or the chip refuses.
 */
#include "link/protocol/client.h"

#include <random>

namespace orvex::protocol {
namespace {

std::string status_text(Status status) {
    switch (status) {
        case Status::ok:
            return "ok";
        case Status::unknown_command:
            return "unknown command";
        case Status::bad_request:
            return "malformed request";
        case Status::unsupported_version:
            return "unsupported protocol version";
        case Status::too_large:
            return "request too large";
        case Status::failed:
            return "failed";
    }
    // The status is cast from a received byte, so it can hold a value outside the enum; such a
    // value is shown as its number.
    return "status " + std::to_string(static_cast<int>(status));
}

// The chip's reason for a failure, as text that is safe to print.
std::string printable_text(const Bytes& body) {
    // Bounds the message however long the body is; newlines are kept and other bytes outside
    // printable ASCII become '?'.
    constexpr std::size_t MAX_REASON = 300;
    std::string text;
    for (std::uint8_t c : body) {
        if (text.size() == MAX_REASON) break;
        text += (c >= ' ' && c < 0x7F) || c == '\n' ? static_cast<char>(c) : '?';
    }
    return text;
}

// Each session starts at a random sequence number, so a chip that still remembers the last
// request of an earlier session does not take a new request for a retry of it.
std::uint8_t first_sequence_number() {
    std::random_device device;
    return static_cast<std::uint8_t>(device());
}

}  // namespace

// A baud rate of zero or less falls back to 115200, which also keeps line_time from dividing by
// zero.
ProtocolClient::ProtocolClient(ByteChannel& channel, std::string line_name, int baud,
                               ClientTimings timings)
    : channel_(channel),
      line_name_(std::move(line_name)),
      baud_(baud > 0 ? baud : 115200),
      timings_(timings),
      next_seq_(first_sequence_number()) {}

std::chrono::microseconds ProtocolClient::line_time(std::size_t bytes) const {
    // One start bit, eight data bits and one stop bit per byte.
    return std::chrono::microseconds(static_cast<std::int64_t>(bytes) * 10 * 1'000'000 / baud_);
}

void ProtocolClient::send(const Bytes& bytes) {
    channel_.write(bytes);
    counters_.bytes_sent += bytes.size();
}

// The deadline is a fixed point in time shared by all reads, so a stream of stale frames cannot
// prolong the wait. An empty read means it has passed.
std::optional<Frame> ProtocolClient::await_answer(const Frame& request,
                                                  ByteChannel::Clock::time_point deadline) {
    while (true) {
        const Bytes received = channel_.read_until(deadline);
        if (received.empty()) {
            return std::nullopt;
        }
        counters_.bytes_received += received.size();
        for (Frame& frame : reader_.feed(received)) {
            // Answers to earlier, already given up requests are stale: skip them.
            if (frame.is_response() && frame.seq == request.seq &&
                (frame.code & ~RESPONSE_BIT) == request.code) {
                // The match ends the wait, and frames after it in the same batch are dropped.
                // `frame` is a reference, so without the move its payload would be copied.
                return std::move(frame);
            }
        }
    }
}

bool ProtocolClient::try_sync() {
    // Old input and a half-parsed frame are both cleared before sending, so leftovers cannot run
    // into the new answer.
    channel_.discard_input();
    reader_.reset();
    const Frame request = make_request(Command::sync, next_seq_++, sync_payload());
    // A lone zero first ends any frame the chip has half received.
    Bytes bytes{0};
    const Bytes frame = encode_frame(request);
    bytes.insert(bytes.end(), frame.begin(), frame.end());
    send(bytes);
    // Twice the request's size leaves line time for the request and for an answer of about the
    // same length.
    const auto deadline =
        ByteChannel::Clock::now() + timings_.sync_timeout + line_time(2 * bytes.size());
    const std::optional<Frame> answer = await_answer(request, deadline);
    if (!answer || answer->payload.empty()) {
        return false;
    }
    const auto status = static_cast<Status>(answer->payload[0]);
    // Checked before the status is judged, because a chip with another version should stop the
    // session with a clear error, not look like a failed sync. Its version is the second payload
    // byte if there is one, else the one in the frame.
    if (status == Status::unsupported_version || answer->version != PROTOCOL_VERSION) {
        const int theirs = answer->payload.size() > 1 ? answer->payload[1] : answer->version;
        throw FatalError("The chip on " + line_name_ + " speaks version " + std::to_string(theirs) +
                         " of the orvex serial protocol; this orvex " + "speaks version " +
                         std::to_string(PROTOCOL_VERSION) + ".");
    }
    ++counters_.round_trips;
    // An ok status is not enough: the bytes after it must also be a sync payload.
    return status == Status::ok &&
           is_sync_payload(Bytes(answer->payload.begin() + 1, answer->payload.end()));
}

Bytes ProtocolClient::transact(Command command, const Bytes& payload,
                               std::chrono::microseconds chip_time) {
    // Built once, outside the loop, so every attempt carries the same sequence number. The chip
    // can then recognise a retry, and a late answer to the first attempt still matches during the
    // second.
    const Frame request = make_request(command, next_seq_++, payload);
    const Bytes bytes = encode_frame(request);
    // The longest answer any command can have.
    const std::size_t answer_bytes = command == Command::read_regs ? MAX_FRAME_BYTES + 32 : 64;
    // Covers the fixed timeout, the line time of the request and its longest answer, and the time
    // the chip needs for the work itself.
    const auto wait = timings_.answer_timeout + line_time(bytes.size() + answer_bytes) + chip_time;
    for (int attempt = 0; attempt < timings_.attempts; ++attempt) {
        if (attempt > 0) {
            ++counters_.retries;
        }
        send(bytes);
        // Each attempt gets a new deadline, rounded up to whole milliseconds so that the wait is
        // not cut short.
        const std::optional<Frame> answer =
            await_answer(request, ByteChannel::Clock::now() +
                                      std::chrono::ceil<std::chrono::milliseconds>(wait));
        // An answer without a status byte uses up an attempt just as silence does.
        if (!answer || answer->payload.empty()) {
            continue;
        }
        // Any answer with a status ends the loop, refusals included: only missing or empty answers
        // are retried.
        ++counters_.round_trips;
        const auto status = static_cast<Status>(answer->payload[0]);
        Bytes body(answer->payload.begin() + 1, answer->payload.end());
        if (status == Status::ok) {
            return body;
        }
        // For this status the body holds the chip's own explanation; the others are described from
        // the status code.
        if (status == Status::failed) {
            throw FatalError(printable_text(body));
        }
        throw FatalError("The chip on " + line_name_ + " refused " + command_name(request.code) +
                         ": " + status_text(status) + ".");
    }
    throw ChipNotAnswering("The chip on " + line_name_ + " stopped answering: no valid answer to " +
                           command_name(request.code) + " after " +
                           std::to_string(timings_.attempts) + " attempts.");
}

}  // namespace orvex::protocol
