#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controller/scripted_link.h"
#include "core/fatal_error.h"
#include "core/log.h"
#include "efuse/controller/controller_host.h"
#include "efuse/controller/idle_wait.h"
#include "support/log_capture.h"

namespace orvex::test {

// Thrown where the program would end the run.
struct ProcessExit {
    int status;
};

// An eFuse set reduced to what the controllers use: a scripted link, the blocks' error state and
// field facts given by the test.
class FakeHost : public ControllerHost {
  public:
    explicit FakeHost(int blocks) : errors(static_cast<std::size_t>(blocks), {0, false}) {}

    std::shared_ptr<ScriptedLink> link = std::make_shared<ScriptedLink>();
    // The link a reconnect gives; none: reconnecting fails.
    std::shared_ptr<ScriptedLink> link_after_reconnect;
    bool debug_mode = false;
    std::vector<std::pair<int, bool>> errors;  // (num_errors, fail) per block
    std::vector<std::uint32_t> block0_error_words;
    std::map<std::string, FieldBurnState> fields;

    KOVALoader& kova() override { return *link; }
    void reconnect() override {
        if (!link_after_reconnect) {
            throw FatalError("Failed to connect to the chip");
        }
        link = link_after_reconnect;
    }
    bool debug() const override { return debug_mode; }
    int block_count() const override { return static_cast<int>(errors.size()); }
    void set_block_errors(int block_id, int num_errors, bool fail) override {
        errors.at(static_cast<std::size_t>(block_id)) = {num_errors, fail};
    }
    void set_block0_error_words(const std::vector<std::uint32_t>& words) override {
        block0_error_words = words;
    }
    void print_block0_error_bits() override { log::print("<BLOCK0 err__regs>"); }
    FieldBurnState field_burn_state(std::string_view name) override {
        return fields[std::string(name)];
    }
    [[noreturn]] void exit_process(int status) override { throw ProcessExit{status}; }
};

// A clock that moves 1 ms per look, so a 0.25 s time-out passes after 250 polls.
inline ControllerClock stepping_clock() {
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    return [now] { return *now += std::chrono::milliseconds(1); };
}

using orvex::testing::LogCapture;

}  // namespace orvex::test
