#include "link/script_queue.h"

namespace orvex {

using protocol::ScriptStep;

void ScriptQueue::write(std::uint32_t addr, std::uint32_t value, std::uint32_t mask) {
    if (mask != 0xFFFFFFFF) {
        steps_.push_back(
            {.kind = ScriptStep::Kind::write_masked, .addr = addr, .value = value, .mask = mask});
        return;
    }
    if (!steps_.empty()) {
        ScriptStep& last = steps_.back();
        if (last.kind == ScriptStep::Kind::write && last.addr + 4 == addr) {
            last.kind = ScriptStep::Kind::write_run;
            last.values = {last.value, value};
            return;
        }
        if (last.kind == ScriptStep::Kind::write_run &&
            last.addr + 4 * static_cast<std::uint32_t>(last.values.size()) == addr &&
            last.values.size() < protocol::MAX_RUN_WORDS_IN_SCRIPT) {
            last.values.push_back(value);
            return;
        }
    }
    steps_.push_back({.kind = ScriptStep::Kind::write, .addr = addr, .value = value});
}

void ScriptQueue::update(std::uint32_t addr, std::uint32_t mask, std::uint32_t value) {
    steps_.push_back(
        {.kind = ScriptStep::Kind::update, .addr = addr, .value = value, .mask = mask});
}

void ScriptQueue::wait(std::uint32_t addr, std::uint32_t mask, std::uint32_t value,
                       std::uint8_t reads_in_a_row, std::uint32_t limit_us,
                       std::string timeout_message) {
    timeout_messages_[steps_.size()] = std::move(timeout_message);
    steps_.push_back({.kind = ScriptStep::Kind::wait,
                      .addr = addr,
                      .value = value,
                      .mask = mask,
                      .reads_in_a_row = reads_in_a_row,
                      .limit_us = limit_us});
}

void ScriptQueue::pause(std::uint32_t us) {
    if (us > 0) steps_.push_back({.kind = ScriptStep::Kind::pause, .limit_us = us});
}

const std::string& ScriptQueue::timeout_message(std::size_t step) const {
    static const std::string fallback = "A wait of the chip's register script ran out";
    const auto it = timeout_messages_.find(step);
    return it == timeout_messages_.end() ? fallback : it->second;
}

void ScriptQueue::clear() {
    steps_.clear();
    timeout_messages_.clear();
    round_begin_ = 0;
}

}  // namespace orvex
