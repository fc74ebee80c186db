#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "link/protocol/register_script.h"

namespace orvex {

// The register accesses a link has gathered for its next script, in order. Whole-register
// writes to consecutive registers become one write run (a block's program words, the zeroes
// that clear the program registers).
class ScriptQueue {
  public:
    void write(std::uint32_t addr, std::uint32_t value, std::uint32_t mask);
    void update(std::uint32_t addr, std::uint32_t mask, std::uint32_t value);
    void wait(std::uint32_t addr, std::uint32_t mask, std::uint32_t value,
              std::uint8_t reads_in_a_row, std::uint32_t limit_us, std::string timeout_message);
    void pause(std::uint32_t us);

    // The steps queued from here on are a round; those before go once, ahead of it.
    void begin_round() { round_begin_ = steps_.size(); }
    std::size_t round_begin() const { return round_begin_; }

    bool empty() const { return steps_.empty(); }
    const std::vector<protocol::ScriptStep>& steps() const { return steps_; }
    // The message of the wait at `step`.
    const std::string& timeout_message(std::size_t step) const;
    void clear();

  private:
    std::vector<protocol::ScriptStep> steps_;
    std::map<std::size_t, std::string> timeout_messages_;
    std::size_t round_begin_ = 0;
};

}  // namespace orvex
