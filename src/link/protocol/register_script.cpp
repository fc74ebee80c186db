#include "link/protocol/register_script.h"

#include <algorithm>

namespace orvex::protocol {
namespace {

using Kind = ScriptStep::Kind;

// The step kind of the line form only: `length` steps equal to those `distance` steps back
// (the source may run into the steps it makes, so a copy can repeat a round several times).
constexpr std::uint8_t COPY_KIND = 9;
constexpr std::uint8_t FLAG_IN_FULL = 0x01;

// Unsigned LEB128: seven bits a byte, lowest first, the top bit set on all but the last.
void put_varint(Bytes& out, std::uint32_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(value));
}

std::size_t varint_bytes(std::uint32_t value) {
    std::size_t n = 1;
    while (value >= 0x80) value >>= 7, ++n;
    return n;
}

// Nothing for a number cut short or longer than 32 bits.
std::optional<std::uint32_t> read_varint(PayloadReader& in) {
    std::uint64_t value = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        const std::uint8_t byte = in.u8();
        if (in.failed()) return std::nullopt;
        value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) {
            if (value > 0xFFFFFFFF) return std::nullopt;
            return static_cast<std::uint32_t>(value);
        }
    }
    return std::nullopt;
}

bool has_address(const ScriptStep& step) {
    return step.kind != Kind::pause;
}

void put_step(Bytes& out, const ScriptStep& step, std::uint32_t base) {
    put_u8(out, static_cast<std::uint8_t>(step.kind));
    if (has_address(step)) put_varint(out, step.addr - base);
    switch (step.kind) {
        case Kind::write:
            put_varint(out, step.value);
            break;
        case Kind::write_run:
            put_varint(out, static_cast<std::uint32_t>(step.values.size()));
            for (std::uint32_t value : step.values) put_varint(out, value);
            break;
        case Kind::write_masked:
            put_varint(out, step.value);
            put_varint(out, step.mask);
            break;
        case Kind::update:
            put_varint(out, step.mask);
            put_varint(out, step.value);
            break;
        case Kind::stop_unless:
            put_varint(out, step.count);
            put_varint(out, step.mask);
            put_varint(out, step.value);
            break;
        case Kind::read_run:
            put_varint(out, step.count);
            break;
        case Kind::wait:
            put_varint(out, step.mask);
            put_varint(out, step.value);
            put_varint(out, step.reads_in_a_row);
            put_varint(out, step.limit_us);
            break;
        case Kind::pause:
            put_varint(out, step.limit_us);
            break;
    }
}

std::size_t step_bytes(const ScriptStep& step, std::uint32_t base) {
    Bytes out;
    put_step(out, step, base);
    return out.size();
}

// Reads one step of kind `kind` (not a copy); nothing when it is malformed.
std::optional<ScriptStep> read_step(PayloadReader& in, std::uint8_t kind, std::uint32_t base) {
    ScriptStep step;
    step.kind = static_cast<Kind>(kind);
    bool ok = true;
    auto number = [&]() -> std::uint32_t {
        const auto v = read_varint(in);
        ok = ok && v.has_value();
        return v.value_or(0);
    };
    auto small = [&](std::uint32_t least, std::uint32_t most) -> std::uint8_t {
        const std::uint32_t v = number();
        ok = ok && v >= least && v <= most;
        return static_cast<std::uint8_t>(v);
    };
    switch (step.kind) {
        case Kind::write:
        case Kind::write_run:
        case Kind::write_masked:
        case Kind::update:
        case Kind::read_run:
        case Kind::wait:
        case Kind::stop_unless:
            step.addr = base + number();
            break;
        case Kind::pause:
            break;
        default:
            return std::nullopt;
    }
    switch (step.kind) {
        case Kind::write:
            step.value = number();
            break;
        case Kind::write_run: {
            const std::uint8_t n = small(1, MAX_RUN_WORDS_IN_SCRIPT);
            for (std::uint8_t k = 0; k < n && ok; ++k) step.values.push_back(number());
            break;
        }
        case Kind::write_masked:
            step.value = number();
            step.mask = number();
            break;
        case Kind::update:
            step.mask = number();
            step.value = number();
            break;
        case Kind::stop_unless:
            step.count = small(1, MAX_RUN_WORDS_IN_SCRIPT);
            step.mask = number();
            step.value = number();
            break;
        case Kind::read_run:
            step.count = small(1, MAX_RUN_WORDS_IN_SCRIPT);
            break;
        case Kind::wait:
            step.mask = number();
            step.value = number();
            step.reads_in_a_row = small(1, 0xFF);
            step.limit_us = number();
            break;
        case Kind::pause:
            step.limit_us = number();
            break;
    }
    if (!ok) return std::nullopt;
    return step;
}

// The longest run of steps from `at` on that repeats steps before it, as (distance, length);
// length 0 when none saves bytes over sending the steps themselves.
std::pair<std::size_t, std::size_t> best_copy(const std::vector<ScriptStep>& steps,
                                              const std::vector<std::size_t>& bytes,
                                              std::size_t at) {
    std::size_t best_distance = 0;
    std::size_t best_length = 0;
    std::ptrdiff_t best_saving = 0;
    for (std::size_t from = 0; from < at; ++from) {
        std::size_t length = 0;
        std::ptrdiff_t literal = 0;
        while (at + length < steps.size() && steps[from + length] == steps[at + length]) {
            literal += static_cast<std::ptrdiff_t>(bytes[at + length]);
            ++length;
        }
        if (length == 0) continue;
        const std::size_t distance = at - from;
        const auto cost =
            static_cast<std::ptrdiff_t>(1 + varint_bytes(static_cast<std::uint32_t>(distance)) +
                                        varint_bytes(static_cast<std::uint32_t>(length)));
        if (literal - cost > best_saving) {
            best_saving = literal - cost;
            best_distance = distance;
            best_length = length;
        }
    }
    return {best_distance, best_length};
}

}  // namespace

Bytes encode_script(const std::vector<ScriptStep>& steps, bool in_full,
                    const std::vector<ScriptStep>& before) {
    std::uint32_t base = 0xFFFFFFFF;
    for (const ScriptStep& step : steps) {
        if (has_address(step)) base = std::min(base, step.addr);
    }
    if (base == 0xFFFFFFFF) base = 0;
    Bytes out;
    put_u8(out, in_full ? FLAG_IN_FULL : 0);
    put_u32(out, base);
    // The steps copies may reach, the script before first.
    std::vector<ScriptStep> all = in_full ? std::vector<ScriptStep>{} : before;
    const std::size_t first = all.size();
    all.insert(all.end(), steps.begin(), steps.end());
    std::vector<std::size_t> bytes(first, 0);
    for (const ScriptStep& step : steps) bytes.push_back(step_bytes(step, base));
    for (std::size_t at = first; at < all.size();) {
        const auto [distance, length] = best_copy(all, bytes, at);
        if (length > 0) {
            put_u8(out, COPY_KIND);
            put_varint(out, static_cast<std::uint32_t>(distance));
            put_varint(out, static_cast<std::uint32_t>(length));
            at += length;
        } else {
            put_step(out, all[at], base);
            ++at;
        }
    }
    return out;
}

std::optional<ReceivedScript> decode_script(const Bytes& payload,
                                            const std::vector<ScriptStep>& before) {
    PayloadReader in(payload);
    ReceivedScript script;
    const std::uint8_t flags = in.u8();
    const std::uint32_t base = in.u32();
    if (in.failed() || (flags & ~FLAG_IN_FULL) != 0) return std::nullopt;
    script.in_full = (flags & FLAG_IN_FULL) != 0;
    // Decoded after the steps copies may reach, which are dropped at the end.
    std::vector<ScriptStep>& steps = script.steps;
    if (!script.in_full) steps = before;
    const std::size_t first = steps.size();
    while (in.remaining() > 0) {
        const std::uint8_t kind = in.u8();
        if (kind == COPY_KIND) {
            const auto distance = read_varint(in);
            const auto length = read_varint(in);
            if (!distance || !length || *distance == 0 || *distance > steps.size() ||
                *length == 0 || *length > MAX_SCRIPT_STEPS - (steps.size() - first)) {
                return std::nullopt;
            }
            const std::size_t from = steps.size() - *distance;
            for (std::size_t k = 0; k < *length; ++k) steps.push_back(steps[from + k]);
        } else {
            std::optional<ScriptStep> step = read_step(in, kind, base);
            if (!step || steps.size() - first == MAX_SCRIPT_STEPS) return std::nullopt;
            steps.push_back(std::move(*step));
        }
    }
    if (!in.complete()) return std::nullopt;
    steps.erase(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(first));
    return script;
}

std::size_t largest_step_bytes(const ScriptStep& step) {
    return step_bytes(step, 0);  // every offset is at most the address itself
}

std::size_t words_read(const std::vector<ScriptStep>& steps) {
    std::size_t words = 0;
    for (const ScriptStep& step : steps) {
        if (step.kind == Kind::read_run) words += step.count;
    }
    return words;
}

std::vector<std::uint32_t> read_addresses(const std::vector<ScriptStep>& steps) {
    std::vector<std::uint32_t> addresses;
    for (const ScriptStep& step : steps) {
        if (step.kind != Kind::read_run) continue;
        for (std::uint32_t k = 0; k < step.count; ++k) addresses.push_back(step.addr + 4 * k);
    }
    return addresses;
}

std::uint64_t longest_time_us(const std::vector<ScriptStep>& steps) {
    std::uint64_t total = 0;
    for (const ScriptStep& step : steps) {
        if (step.kind == Kind::wait || step.kind == Kind::pause) total += step.limit_us;
    }
    return total;
}

}  // namespace orvex::protocol
