/*
 * Answers request frames on the chip's side by running them against a LoaderBackend. handle first
 * settles responses, foreign versions and repeats, then passes the rest to execute, which decodes
 * the payload, calls the backend and wraps the result or error in a response. The last request and
 * its response are kept between calls, so that a repeated register write takes effect once.
 */
#include "link/protocol/loader_session.h"

#include <exception>
#include <string>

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
    // Returning before the repeat test leaves the remembered request and its answer in place.
    if (request.version != PROTOCOL_VERSION) {
        return make_response(request.code, request.seq, Status::unsupported_version,
                             Bytes{PROTOCOL_VERSION});
    }
    // The whole frame is compared: a WRITE_REG with seq 7 received twice in a row writes once,
    // while the same write with seq 8 runs again. SYNC is answered afresh, which is harmless as it
    // never reaches the backend.
    if (last_request_ && *last_request_ == request &&
        request.code != static_cast<std::uint8_t>(Command::sync)) {
        return last_response_;
    }
    Frame response = execute(request);
    ++executed_;
    // Error responses are remembered too, so a retry of a failed write gets the same failure and
    // no second try.
    last_request_ = request;
    last_response_ = response;
    return response;
}

Frame LoaderSession::execute(const Frame& request) {
    const std::uint8_t code = request.code;
    const std::uint8_t seq = request.seq;
    const Bytes& payload = request.payload;
    auto ok = [&](Bytes body = {}) {
        return make_response(code, seq, Status::ok, std::move(body));
    };
    auto bad = [&] { return make_response(code, seq, Status::bad_request); };
    try {
        switch (static_cast<Command>(code)) {
            case Command::sync:
                if (!is_sync_payload(payload)) return bad();
                return ok(sync_payload());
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
                // Checked before the first read, so a refused batch touches no register. With a
                // limit of 0, even one word is too many.
                if (total_words(*runs) > backend_.identity().max_batch_words) {
                    return make_response(code, seq, Status::too_large);
                }
                std::vector<std::uint32_t> words;
                for (const RegisterRun& run : *runs) {
                    for (std::uint32_t i = 0; i < run.words; ++i) {
                        // Addresses count bytes: 3 words at 0x1000 are read from 0x1000, 0x1004
                        // and 0x1008.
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
        }
    } catch (const std::exception& error) {
        return make_response(code, seq, Status::failed, text_bytes(error.what()));
    }
    // Each case above returns, so codes outside Command end up here.
    return make_response(code, seq, Status::unknown_command);
}

}  // namespace orvex::protocol
