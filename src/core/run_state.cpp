#include "core/run_state.h"

#include <csignal>

namespace orvex::run_state {
namespace {

// Per thread: each run of a station's ports has its own. A single run is on the main thread,
// where its interrupt handler runs too.
thread_local volatile std::sig_atomic_t g_at_prompt = 0;
thread_local volatile std::sig_atomic_t g_burn_began = 0;

}  // namespace

void begin_run() {
    g_at_prompt = 0;
    g_burn_began = 0;
}

void set_at_prompt(bool waiting) {
    g_at_prompt = waiting ? 1 : 0;
}

bool at_prompt() {
    return g_at_prompt != 0;
}

void note_burn_began() {
    g_burn_began = 1;
}

void note_chip_unchanged() {
    g_burn_began = 0;
}

bool burn_began() {
    return g_burn_began != 0;
}

int failure_exit_code() {
    if (burn_began()) return exit_code::partly_burned;
    return at_prompt() ? exit_code::not_confirmed : exit_code::nothing_burned;
}

}  // namespace orvex::run_state
