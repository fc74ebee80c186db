#pragma once

#include <chrono>
#include <functional>
#include <string_view>

namespace orvex {

// The clock the controllers measure their time-outs with; tests replace it to keep time-outs fast.
using ControllerClock = std::function<std::chrono::steady_clock::time_point()>;

ControllerClock steady_controller_clock();

// Calls `poll` until it reports the controller idle, for at most `timeout`; then fails with
// FatalError(`timeout_message`). The controller is polled without pauses: each poll is one
// request over the link already.
void wait_until_idle(const ControllerClock& now, std::chrono::steady_clock::duration timeout,
                     const std::function<bool()>& poll, std::string_view timeout_message);

// The controllers' time-out for one command.
std::chrono::steady_clock::duration efuse_burn_timeout();

}  // namespace orvex
