/*
 * Polls a controller against a deadline on a replaceable clock. An exception from the poll passes
 * straight through.
 */
#include "efuse/controller/idle_wait.h"

#include <string>

#include "core/fatal_error.h"
#include "efuse/registers/efuse_registers.h"

namespace orvex {

ControllerClock steady_controller_clock() {
    return [] { return std::chrono::steady_clock::now(); };
}

void wait_until_idle(const ControllerClock& now, std::chrono::steady_clock::duration timeout,
                     const std::function<bool()>& poll, std::string_view timeout_message) {
    const auto deadline = now() + timeout;
    // The deadline is checked only between polls, so a late success still counts, while a zero
    // timeout fails without polling.
    while (now() < deadline) {
        if (poll()) {
            return;
        }
    }
    throw FatalError(std::string(timeout_message));
}

std::chrono::steady_clock::duration efuse_burn_timeout() {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(EfuseRegistersBase::EFUSE_BURN_TIMEOUT));
}

}  // namespace orvex
