#include "link/protocol/client.h"

#include <algorithm>
#include <map>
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

ProtocolClient::ProtocolClient(ByteChannel& channel, std::string line_name, int baud,
                               ClientTimings timings, std::uint8_t highest_version)
    : channel_(channel),
      line_name_(std::move(line_name)),
      baud_(baud > 0 ? baud : 115200),
      timings_(timings),
      next_seq_(first_sequence_number()),
      highest_version_(highest_version) {}

std::chrono::microseconds ProtocolClient::line_time(std::size_t bytes) const {
    // One start bit, eight data bits and one stop bit per byte.
    return std::chrono::microseconds(static_cast<std::int64_t>(bytes) * 10 * 1'000'000 / baud_);
}

void ProtocolClient::send(const Bytes& bytes) {
    channel_.write(bytes);
    counters_.bytes_sent += bytes.size();
}

std::optional<Frame> ProtocolClient::await_answer(const std::function<bool(const Frame&)>& answers,
                                                  Clock::time_point deadline) {
    while (true) {
        const Bytes received = channel_.read_until(deadline);
        if (received.empty()) {
            return std::nullopt;
        }
        counters_.bytes_received += received.size();
        for (Frame& frame : reader_.feed(received)) {
            // Answers to earlier, already given up requests are stale: skip them.
            if (frame.is_response() && answers(frame)) {
                return std::move(frame);
            }
        }
    }
}

void ProtocolClient::note_latency(Clock::duration beyond_line_time) {
    const Clock::duration sample = std::max(beyond_line_time, Clock::duration::zero());
    // A slower answer is believed at once, a quicker one slowly: one late answer must not make
    // the next request be sent again too early.
    latency_ = sample > latency_ ? sample : (7 * latency_ + sample) / 8;
}

bool ProtocolClient::sync(int attempts) {
    channel_.discard_input();
    reader_.reset();
    // A slow loader may answer an earlier sync while a later one is awaited: any of them counts.
    std::map<std::uint8_t, Clock::time_point> sent;
    auto wait = std::chrono::duration_cast<Clock::duration>(timings_.sync_timeout);
    for (int attempt = 0; attempt < attempts; ++attempt, wait = wait * 3 / 2) {
        const Frame request =
            make_request(Command::sync, next_seq_++, sync_payload(highest_version_));
        // A lone zero first ends any frame the chip has half received.
        Bytes bytes{0};
        const Bytes frame = encode_frame(request);
        bytes.insert(bytes.end(), frame.begin(), frame.end());
        sent[request.seq] = Clock::now();
        send(bytes);
        const auto on_line = line_time(2 * bytes.size());
        const std::optional<Frame> answer = await_answer(
            [&](const Frame& f) {
                return f.code == (static_cast<std::uint8_t>(Command::sync) | RESPONSE_BIT) &&
                       sent.contains(f.seq);
            },
            Clock::now() + wait + on_line);
        if (!answer || answer->payload.empty()) {
            continue;
        }
        const auto status = static_cast<Status>(answer->payload[0]);
        if (status == Status::unsupported_version || answer->version != PROTOCOL_VERSION) {
            const int theirs = answer->payload.size() > 1 ? answer->payload[1] : answer->version;
            throw FatalError("The chip on " + line_name_ + " speaks version " +
                             std::to_string(theirs) + " of the orvex serial protocol; this orvex " +
                             "speaks version " + std::to_string(PROTOCOL_VERSION) + ".");
        }
        ++counters_.round_trips;
        const Bytes body(answer->payload.begin() + 1, answer->payload.end());
        if (status == Status::ok && is_sync_payload(body)) {
            const std::uint8_t theirs = body.back();
            if (theirs < PROTOCOL_VERSION || theirs > highest_version_) {
                throw FatalError("The chip on " + line_name_ + " answered sync with version " +
                                 std::to_string(theirs) + " of the orvex serial protocol; " +
                                 "this orvex speaks versions 1 to " +
                                 std::to_string(highest_version_) + ".");
            }
            version_ = theirs;
            note_latency(Clock::now() - sent[answer->seq] - on_line);
            return true;
        }
    }
    return false;
}

namespace {

std::string seconds_text(std::chrono::milliseconds time) {
    if (time.count() % 1000 == 0) return std::to_string(time.count() / 1000) + " s";
    std::string text = std::to_string(time.count() / 1000) + ".";
    std::string fraction = std::to_string(1000 + time.count() % 1000).substr(1);
    while (fraction.back() == '0') fraction.pop_back();
    return text + fraction + " s";
}

}  // namespace

Bytes ProtocolClient::transact(Command command, const Bytes& payload,
                               std::chrono::microseconds chip_time,
                               std::chrono::microseconds longest_chip_time) {
    const Frame request = make_request(command, next_seq_++, payload, version_);
    const Bytes bytes = encode_frame(request);
    // The longest answer any command can have.
    const std::size_t answer_bytes =
        command == Command::read_regs || command == Command::run_script ? MAX_FRAME_BYTES + 32 : 64;
    const auto on_line = line_time(bytes.size() + answer_bytes);
    const auto answers = [&](const Frame& f) {
        return f.seq == request.seq && (f.code & ~RESPONSE_BIT) == request.code;
    };
    // The request is carried out at most once however often it is sent: the loader answers a
    // repeat from its memory of the last answer.
    const Clock::time_point first_send = Clock::now();
    const Clock::time_point give_up =
        first_send + timings_.answer_deadline + std::max(chip_time, longest_chip_time);
    Clock::duration wait = timings_.answer_timeout + on_line + chip_time + 2 * latency_;
    const Clock::duration longest = std::max<Clock::duration>(wait, timings_.longest_resend_wait);
    for (int sends = 0;; ++sends) {
        const Clock::time_point sent_at = Clock::now();
        if (sends > 0) {
            if (sent_at >= give_up) break;
            ++counters_.retries;
        }
        send(bytes);
        const std::optional<Frame> answer =
            await_answer(answers, std::min(sent_at + wait, give_up));
        wait = std::min(2 * wait, longest);
        if (!answer || answer->payload.empty()) {
            continue;
        }
        if (sends == 0) note_latency(Clock::now() - sent_at - on_line - chip_time);
        ++counters_.round_trips;
        const auto status = static_cast<Status>(answer->payload[0]);
        Bytes body(answer->payload.begin() + 1, answer->payload.end());
        if (status == Status::ok) {
            return body;
        }
        if (status == Status::failed) {
            throw FatalError(printable_text(body));
        }
        throw FatalError("The chip on " + line_name_ + " refused " + command_name(request.code) +
                         ": " + status_text(status) + ".");
    }
    throw ChipNotAnswering("The chip on " + line_name_ + " stopped answering: no valid answer to " +
                           command_name(request.code) + " within " +
                           seconds_text(timings_.answer_deadline) + ".");
}

}  // namespace orvex::protocol
