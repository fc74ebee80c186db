#include "core/run_state.h"

#include <gtest/gtest.h>

#include <thread>

namespace orvex {
namespace {

// A station runs one board per thread: a burn begun on one port must not make another port's
// refusal read as a partial burn.
TEST(RunState, EachThreadsRunHasItsOwnStage) {
    run_state::begin_run();
    std::thread burning([] {
        run_state::note_burn_began();
        EXPECT_EQ(run_state::failure_exit_code(), exit_code::partly_burned);
    });
    burning.join();
    EXPECT_FALSE(run_state::burn_began());
    EXPECT_EQ(run_state::failure_exit_code(), exit_code::nothing_burned);
    run_state::set_at_prompt(true);
    EXPECT_EQ(run_state::failure_exit_code(), exit_code::not_confirmed);
    run_state::begin_run();
}

}  // namespace
}  // namespace orvex
