/*
 * Answers request frames on the chip's side. handle() sorts out the frames that need no work
 * (responses, unsupported versions, a repeat of the last request) and passes the others to
 * execute(), which decodes the payload, calls the backend and wraps the outcome in a response.
 * Register scripts go on to run_script(). Between requests the session keeps the last request with
 * its answer, the last accepted script and the memory of script answers; a valid SYNC empties the
 * last two.
 */
#include "link/protocol/loader_session.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <string>

#include "link/protocol/register_script.h"

namespace orvex::protocol {
namespace {

Bytes text_bytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

}  // namespace

std::optional<Frame> LoaderSession::handle(const Frame& request) {
    if (request.is_response()) {
        return std::nullopt;
    }
    // Returning here leaves last_request_ and last_response_ alone, so a retry of the request
    // before this one is still recognised. A version 2 frame sent to a loader limited to 1 gets a
    // body of 1.
    if (request.version < PROTOCOL_VERSION || request.version > highest_version_) {
        return make_response(request.code, request.seq, Status::unsupported_version,
                             Bytes{highest_version_});
    }
    // Only the latest request is remembered: in the order A, B, A the second A is carried out
    // again. So is a repeated SYNC, which just clears the same memories once more.
    if (last_request_ && *last_request_ == request &&
        request.code != static_cast<std::uint8_t>(Command::sync)) {
        return last_response_;
    }
    // execute() turns a std::exception into a failed response, so failures are remembered too, and
    // a retry gets the same error without touching the chip again.
    Frame response = execute(request);
    ++executed_;
    last_request_ = request;
    last_response_ = response;
    return response;
}

// Each case checks its payload before its first backend call, so bad_request means that no
// register was touched.
Frame LoaderSession::execute(const Frame& request) {
    const std::uint8_t code = request.code;
    const std::uint8_t seq = request.seq;
    const Bytes& payload = request.payload;
    const std::uint8_t version = request.version;
    auto ok = [&](Bytes body = {}) {
        return make_response(code, seq, Status::ok, std::move(body), version);
    };
    auto bad = [&] { return make_response(code, seq, Status::bad_request, {}, version); };
    try {
        switch (static_cast<Command>(code)) {
            case Command::sync:
                // A payload that passes is never empty, which payload.back() below relies on. That
                // last byte is the version the host offers: 2 offered to a loader limited to 1 is
                // answered with 1.
                if (!is_sync_payload(payload)) return bad();
                answers_.forget();
                last_script_.clear();
                // The session speaks the lower of the two highest versions.
                return ok(sync_payload(std::min(payload.back(), highest_version_)));
            case Command::identify:
                if (!payload.empty()) return bad();
                return ok(encode_identity(backend_.identity()));
            case Command::read_reg: {
                const auto addr = decode_u32(payload);
                if (!addr) return bad();
                return ok(encode_u32(backend_.read_reg(*addr)));
            }
            case Command::write_reg: {
                const auto write = decode_write_reg(payload);
                if (!write) return bad();
                backend_.write_reg(*write);
                return ok();
            }
            case Command::update_reg: {
                const auto update = decode_update_reg(payload);
                if (!update) return bad();
                backend_.update_reg(*update);
                return ok();
            }
            case Command::read_regs: {
                const auto runs = decode_read_regs(payload);
                if (!runs) return bad();
                // Checked before the first read, so the request is read whole or not at all.
                if (total_words(*runs) > backend_.identity().max_batch_words) {
                    return make_response(code, seq, Status::too_large, {}, version);
                }
                std::vector<std::uint32_t> words;
                for (const RegisterRun& run : *runs) {
                    for (std::uint32_t i = 0; i < run.words; ++i) {
                        // Addresses count bytes: 3 words from 0x1000 are read at 0x1000, 0x1004
                        // and 0x1008. The runs are joined without separators, so the host needs
                        // its own list to split them.
                        words.push_back(backend_.read_reg(run.addr + 4 * i));
                    }
                }
                return ok(encode_words(words));
            }
            case Command::read_efuse: {
                const auto word = decode_u16(payload);
                if (!word) return bad();
                return ok(encode_u32(backend_.read_efuse(*word)));
            }
            case Command::run_script:
                // Leaves the switch, so a script in a version 1 frame is answered unknown_command,
                // just like a code without a case.
                if (version < 2) break;
                return run_script(request);
        }
    } catch (const std::exception& error) {
        return make_response(code, seq, Status::failed, text_bytes(error.what()), version);
    }
    return make_response(code, seq, Status::unknown_command, {}, version);
}

Frame LoaderSession::run_script(const Frame& request) {
    auto answer_with = [&](Status status, Bytes body = {}) {
        return make_response(request.code, request.seq, status, std::move(body), request.version);
    };
    const auto script = decode_script(request.payload, last_script_);
    if (!script) return answer_with(Status::bad_request);
    const std::vector<ScriptStep>& steps = script->steps;
    // Tested before any step runs and before last_script_ changes, so a refused script has no
    // effect at all.
    if (words_read(steps) > backend_.identity().max_batch_words) {
        return answer_with(Status::too_large);
    }
    // Stored before the steps run: a script that stops early or throws is still the one the next
    // script is decoded against.
    last_script_ = script->steps;
    using Kind = ScriptStep::Kind;
    using Clock = std::chrono::steady_clock;
    ScriptAnswer answer;
    // Runs parallel to answer.words: addresses[n] is where words[n] was read.
    std::vector<std::uint32_t> addresses;
    // The breaks below leave only the switch or an inner loop; it is stopped_at_step that ends the
    // script. If the backend throws instead, execute() answers with the error text, and the steps
    // already done stay done.
    for (std::size_t i = 0; i < steps.size() && !answer.stopped_at_step; ++i) {
        const ScriptStep& step = steps[i];
        switch (step.kind) {
            case Kind::write:
            case Kind::write_masked:
                backend_.write_reg({step.addr, step.value, step.mask, 0, 0});
                break;
            case Kind::write_run:
                for (std::size_t k = 0; k < step.values.size(); ++k) {
                    backend_.write_reg(
                        {step.addr + 4 * static_cast<std::uint32_t>(k), step.values[k]});
                }
                break;
            case Kind::update:
                // Mask comes before value here, the reverse of the write above.
                backend_.update_reg({step.addr, step.mask, step.value});
                break;
            case Kind::read_run:
                for (std::uint32_t k = 0; k < step.count; ++k) {
                    addresses.push_back(step.addr + 4 * k);
                    answer.words.push_back(backend_.read_reg(addresses.back()));
                }
                break;
            case Kind::wait: {
                // Polled without pauses, as the host polls over version 1; a limit of 0 makes
                // one round of reads.
                const Clock::time_point give_up =
                    Clock::now() + std::chrono::microseconds(step.limit_us);
                int in_a_row = 0;
                while (in_a_row < step.reads_in_a_row) {
                    // A value with bits outside the mask can never match. The clock is looked at
                    // only after a mismatch, so a row of matches may finish past the limit. An
                    // earlier mismatch starts the row again: with 3 reads in a row wanted, two
                    // matches, a miss and three matches take six reads.
                    if ((backend_.read_reg(step.addr) & step.mask) == step.value) {
                        ++in_a_row;
                    } else if (Clock::now() >= give_up) {
                        answer.stopped_at_step = static_cast<std::uint16_t>(i);
                        break;
                    } else {
                        in_a_row = 0;
                    }
                }
                break;
            }
            case Kind::stop_unless:
                // Stops at the first register that differs and leaves the rest unread. Values read
                // here or in a wait do not enter answer.words.
                for (std::uint32_t k = 0; k < step.count && !answer.stopped_at_step; ++k) {
                    if ((backend_.read_reg(step.addr + 4 * k) & step.mask) != step.value) {
                        answer.stopped_at_step = static_cast<std::uint16_t>(i);
                    }
                }
                break;
            case Kind::pause:
                backend_.pause(std::chrono::microseconds(step.limit_us));
                break;
        }
    }
    // A stopped script is still answered ok: the answer carries the index of the step, counted
    // from 0, and the words read up to then.
    return answer_with(Status::ok, answers_.encode(answer, addresses, script->in_full));
}

}  // namespace orvex::protocol
