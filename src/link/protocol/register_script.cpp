#include "link/protocol/register_script.h"

namespace orvex::protocol {
namespace {

constexpr std::uint16_t NO_TIME_OUT = 0xFFFF;

}  // namespace

Bytes encode_script(const std::vector<ScriptStep>& steps) {
    Bytes out;
    put_u16(out, static_cast<std::uint16_t>(steps.size()));
    for (const ScriptStep& step : steps) {
        put_u8(out, static_cast<std::uint8_t>(step.kind));
        switch (step.kind) {
            case ScriptStep::Kind::write:
                put_u32(out, step.addr);
                put_u32(out, step.value);
                break;
            case ScriptStep::Kind::write_run:
                put_u32(out, step.addr);
                put_u8(out, static_cast<std::uint8_t>(step.values.size()));
                for (std::uint32_t value : step.values) put_u32(out, value);
                break;
            case ScriptStep::Kind::write_masked:
                put_u32(out, step.addr);
                put_u32(out, step.value);
                put_u32(out, step.mask);
                break;
            case ScriptStep::Kind::update:
            case ScriptStep::Kind::stop_unless:
                put_u32(out, step.addr);
                put_u32(out, step.mask);
                put_u32(out, step.value);
                break;
            case ScriptStep::Kind::read_run:
                put_u32(out, step.addr);
                put_u8(out, step.count);
                break;
            case ScriptStep::Kind::wait:
                put_u32(out, step.addr);
                put_u32(out, step.mask);
                put_u32(out, step.value);
                put_u8(out, step.reads_in_a_row);
                put_u32(out, step.limit_us);
                break;
            case ScriptStep::Kind::pause:
                put_u32(out, step.limit_us);
                break;
        }
    }
    return out;
}

std::optional<std::vector<ScriptStep>> decode_script(const Bytes& payload) {
    PayloadReader in(payload);
    const std::uint16_t count = in.u16();
    std::vector<ScriptStep> steps;
    for (std::uint16_t i = 0; i < count && !in.failed(); ++i) {
        ScriptStep step;
        step.kind = static_cast<ScriptStep::Kind>(in.u8());
        switch (step.kind) {
            case ScriptStep::Kind::write:
                step.addr = in.u32();
                step.value = in.u32();
                break;
            case ScriptStep::Kind::write_run: {
                step.addr = in.u32();
                const std::uint8_t n = in.u8();
                if (n == 0) return std::nullopt;
                for (std::uint8_t k = 0; k < n; ++k) step.values.push_back(in.u32());
                break;
            }
            case ScriptStep::Kind::write_masked:
                step.addr = in.u32();
                step.value = in.u32();
                step.mask = in.u32();
                break;
            case ScriptStep::Kind::update:
            case ScriptStep::Kind::stop_unless:
                step.addr = in.u32();
                step.mask = in.u32();
                step.value = in.u32();
                break;
            case ScriptStep::Kind::read_run:
                step.addr = in.u32();
                step.count = in.u8();
                if (step.count == 0) return std::nullopt;
                break;
            case ScriptStep::Kind::wait:
                step.addr = in.u32();
                step.mask = in.u32();
                step.value = in.u32();
                step.reads_in_a_row = in.u8();
                step.limit_us = in.u32();
                if (step.reads_in_a_row == 0) return std::nullopt;
                break;
            case ScriptStep::Kind::pause:
                step.limit_us = in.u32();
                break;
            default:
                return std::nullopt;
        }
        steps.push_back(std::move(step));
    }
    if (!in.complete()) return std::nullopt;
    return steps;
}

std::size_t words_read(const std::vector<ScriptStep>& steps) {
    std::size_t words = 0;
    for (const ScriptStep& step : steps) {
        if (step.kind == ScriptStep::Kind::read_run) words += step.count;
    }
    return words;
}

std::uint64_t longest_time_us(const std::vector<ScriptStep>& steps) {
    std::uint64_t total = 0;
    for (const ScriptStep& step : steps) {
        if (step.kind == ScriptStep::Kind::wait || step.kind == ScriptStep::Kind::pause) {
            total += step.limit_us;
        }
    }
    return total;
}

Bytes encode_script_answer(const ScriptAnswer& answer) {
    Bytes out;
    put_u16(out, answer.stopped_at_step.value_or(NO_TIME_OUT));
    for (std::uint32_t word : answer.words) put_u32(out, word);
    return out;
}

std::optional<ScriptAnswer> decode_script_answer(const Bytes& payload) {
    if (payload.size() < 2 || (payload.size() - 2) % 4 != 0) return std::nullopt;
    PayloadReader in(payload);
    ScriptAnswer answer;
    const std::uint16_t step = in.u16();
    if (step != NO_TIME_OUT) answer.stopped_at_step = step;
    while (in.remaining() > 0) answer.words.push_back(in.u32());
    return answer;
}

}  // namespace orvex::protocol
