#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "link/protocol/frame.h"

// The register script of protocol version 2 (RUN_SCRIPT, docs/serial-protocol.md): steps the
// loader runs in order, answered once with the values read and, when a wait ran out or a check
// did not match, where the script stopped.
//
// In memory a script is the plain list of the steps in the order they run. On the line it is
// compact: numbers are variable-length, addresses are offsets from one base, and a run of steps
// equal to steps before it, in the same script or the session's script before, is a copy step
// that names them.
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
        stop_unless = 8,   // addr, count, mask, value: the script ends unless (register AND mask)
                           // == value for each of the count consecutive registers
    };
    Kind kind = Kind::write;
    std::uint32_t addr = 0;
    std::uint32_t value = 0;
    std::uint32_t mask = 0xFFFFFFFF;
    std::vector<std::uint32_t> values{};  // write_run
    std::uint8_t count = 0;               // read_run, stop_unless
    // wait: (register AND mask) == value on this many reads in a row, within limit_us (0: the
    // reads are made once, however they turn out).
    std::uint8_t reads_in_a_row = 1;
    std::uint32_t limit_us = 0;  // wait, pause
    bool operator==(const ScriptStep&) const = default;
};

// A script as the loader received it.
struct ReceivedScript {
    std::vector<ScriptStep> steps;
    // Sent in full: its copies reach no step of the script before, and every word is answered in
    // full (the loader forgets what it answered before). A host that may have missed an answer
    // the loader gave sends the next script so.
    bool in_full = true;
};

// The answer: the values of every read, in order, up to the wait that ran out or the
// stop_unless whose register did not match, if one did (the script stops there).
struct ScriptAnswer {
    std::optional<std::uint16_t> stopped_at_step;
    std::vector<std::uint32_t> words;
    bool operator==(const ScriptAnswer&) const = default;
};

// The most steps a script runs, and values of one write run or read run.
inline constexpr std::size_t MAX_SCRIPT_STEPS = 0xFFFE;
inline constexpr std::size_t MAX_RUN_WORDS_IN_SCRIPT = 0xFF;

// `before`: the steps of the session's script before this one, which copies may reach back into
// unless the script is sent in full.
Bytes encode_script(const std::vector<ScriptStep>& steps, bool in_full = true,
                    const std::vector<ScriptStep>& before = {});
std::optional<ReceivedScript> decode_script(const Bytes& payload,
                                            const std::vector<ScriptStep>& before = {});
// The most bytes `step` takes in any script (for cutting a long list into requests).
std::size_t largest_step_bytes(const ScriptStep& step);
inline constexpr std::size_t SCRIPT_HEADER_BYTES = 5;

// The words a script reads, their addresses in the order they are answered, and the time its
// pauses and waits may take at most.
std::size_t words_read(const std::vector<ScriptStep>& steps);
std::vector<std::uint32_t> read_addresses(const std::vector<ScriptStep>& steps);
std::uint64_t longest_time_us(const std::vector<ScriptStep>& steps);

// What one side of a session remembers of the words answered by scripts: for each register the
// value last answered. An answer sends in full only the words that differ from it, so values that
// already crossed the line (a block read again after a reload, the rounds of an error report) do
// not cross again. Both sides forget at SYNC and at a script sent in full, which is answered with
// every word in full.
class AnswerMemory {
  public:
    void forget() { last_.clear(); }
    // The loader: the answer's line form for reads of `addresses` (in order), remembered.
    Bytes encode(const ScriptAnswer& answer, const std::vector<std::uint32_t>& addresses,
                 bool in_full);
    // The host: the answer from its line form, the reads being those of `addresses` in order (an
    // answer may hold fewer, where the script stopped); nothing, and nothing remembered, when the
    // form is malformed or leaves out a word not answered before.
    std::optional<ScriptAnswer> decode(const Bytes& payload,
                                       const std::vector<std::uint32_t>& addresses, bool in_full);

  private:
    std::map<std::uint32_t, std::uint32_t> last_;
};

}  // namespace orvex::protocol
