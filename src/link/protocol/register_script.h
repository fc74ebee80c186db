#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "link/protocol/frame.h"

// The register script of protocol version 2 (RUN_SCRIPT, docs/serial-protocol.md): steps the
// loader runs in order, answered once with the values read and, when a wait ran out, which one.
namespace orvex::protocol {

struct ScriptStep {
    enum class Kind : std::uint8_t {
        write = 1,         // addr, value (whole register)
        write_run = 2,     // addr, values: consecutive registers from addr up
        write_masked = 3,  // addr, value, mask: the bits under the mask
        update = 4,        // addr, mask, value: UPDATE_REG (value shifted to the mask's lowest bit)
        read_run = 5,      // addr, count: consecutive registers, their values answered
        wait = 6,          // addr, mask, value, reads_in_a_row, limit_us
        pause = 7,         // limit_us
        stop_unless = 8,   // addr, mask, value: the script ends unless (register AND mask) == value
    };
    Kind kind = Kind::write;
    std::uint32_t addr = 0;
    std::uint32_t value = 0;
    std::uint32_t mask = 0xFFFFFFFF;
    std::vector<std::uint32_t> values{};  // write_run
    std::uint8_t count = 0;               // read_run
    // wait: (register AND mask) == value on this many reads in a row, within limit_us (0: the
    // reads are made once, however they turn out).
    std::uint8_t reads_in_a_row = 1;
    std::uint32_t limit_us = 0;  // wait, pause
    bool operator==(const ScriptStep&) const = default;
};

// The answer: the values of every read, in order, up to the wait that ran out or the
// stop_unless whose register did not match, if one did (the script stops there).
struct ScriptAnswer {
    std::optional<std::uint16_t> stopped_at_step;
    std::vector<std::uint32_t> words;
    bool operator==(const ScriptAnswer&) const = default;
};

// The most steps, and values of one write run or read run, a script holds.
inline constexpr std::size_t MAX_SCRIPT_STEPS = 0xFFFF;
inline constexpr std::size_t MAX_RUN_WORDS_IN_SCRIPT = 0xFF;

Bytes encode_script(const std::vector<ScriptStep>& steps);
std::optional<std::vector<ScriptStep>> decode_script(const Bytes& payload);
// The words a script reads, and the time its pauses and waits may take at most.
std::size_t words_read(const std::vector<ScriptStep>& steps);
std::uint64_t longest_time_us(const std::vector<ScriptStep>& steps);

Bytes encode_script_answer(const ScriptAnswer& answer);
std::optional<ScriptAnswer> decode_script_answer(const Bytes& payload);

}  // namespace orvex::protocol
