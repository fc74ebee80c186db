// The line form of register scripts and of their answers: what the host sends is what the loader
// runs, step for step, however the copies fold it; an answer leaves out only words the other side
// already has, and a malformed one is refused without changing what either side remembers.
#include "link/protocol/register_script.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvex::testing {
namespace {

using protocol::Bytes;
using protocol::ScriptStep;
using Kind = ScriptStep::Kind;

// The rounds of a reload as the host sends them: a round, then checks and the round again.
std::vector<ScriptStep> reload_rounds(int rounds) {
    const std::vector<ScriptStep> round = {
        {.kind = Kind::wait,
         .addr = 0x600089D4,
         .value = 0,
         .mask = 3,
         .reads_in_a_row = 2,
         .limit_us = 10'000'000},
        {.kind = Kind::write, .addr = 0x600089CC, .value = 0x5AA5},
        {.kind = Kind::write, .addr = 0x600089D4, .value = 2},
        {.kind = Kind::pause, .limit_us = 1000},
        {.kind = Kind::wait,
         .addr = 0x600089D4,
         .value = 0,
         .mask = 3,
         .reads_in_a_row = 2,
         .limit_us = 10'000'000},
        {.kind = Kind::read_run, .addr = 0x6000897C, .count = 5},
    };
    const ScriptStep check = {
        .kind = Kind::stop_unless, .addr = 0x6000897C, .value = 0, .count = 5};
    std::vector<ScriptStep> steps = round;
    for (int r = 1; r < rounds; ++r) {
        steps.push_back(check);
        steps.insert(steps.end(), round.begin(), round.end());
    }
    return steps;
}

TEST(RegisterScript, EveryScriptReadsBackStepForStep) {
    std::vector<ScriptStep> every_kind = {
        {.kind = Kind::write, .addr = 0x3FF5A000, .value = 0xFFFFFFFF},
        {.kind = Kind::write_run, .addr = 0x60008800, .values = {0, 0, 0x80, 0, 0, 0, 0, 0}},
        {.kind = Kind::write_masked, .addr = 0x60008804, .value = 0x10, .mask = 0xF0},
        {.kind = Kind::update, .addr = 0x600089E8, .value = 0x28, .mask = 0x1FE00},
        {.kind = Kind::read_run, .addr = 0x6000882C, .count = 255},
        {.kind = Kind::pause, .limit_us = 0xFFFFFFFF},
        {.kind = Kind::stop_unless, .addr = 0, .value = 0, .mask = 0x80000000, .count = 1},
    };
    const std::vector<ScriptStep> cases[] = {{}, every_kind, reload_rounds(6)};
    for (const auto& steps : cases) {
        for (bool in_full : {true, false}) {
            const auto received = protocol::decode_script(protocol::encode_script(steps, in_full));
            ASSERT_TRUE(received) << steps.size();
            EXPECT_EQ(received->steps, steps);
            EXPECT_EQ(received->in_full, in_full);
        }
    }
    // The six rounds fold into one round, one check and a copy: a small part of the steps'
    // own bytes.
    std::size_t unfolded = 0;
    for (const ScriptStep& step : reload_rounds(6)) unfolded += protocol::largest_step_bytes(step);
    EXPECT_LT(4 * protocol::encode_script(reload_rounds(6)).size(), unfolded);
}

// The next block's burn repeats most of the script before it: copies reach back into that one,
// unless the script goes in full.
TEST(RegisterScript, CopiesReachIntoTheScriptBeforeUnlessSentInFull) {
    const std::vector<ScriptStep> before = reload_rounds(6);
    std::vector<ScriptStep> next = reload_rounds(6);
    next[2].value = 3;  // another command
    const Bytes alone = protocol::encode_script(next, false);
    const Bytes after = protocol::encode_script(next, false, before);
    EXPECT_LT(3 * after.size(), alone.size());
    EXPECT_EQ(protocol::decode_script(after, before)->steps, next);
    EXPECT_FALSE(protocol::decode_script(after, {}));  // a loader without that script
    const Bytes in_full = protocol::encode_script(next, true, before);
    EXPECT_EQ(in_full, protocol::encode_script(next, true));
    EXPECT_EQ(protocol::decode_script(in_full, before)->steps, next);
    // A copy from before the script, sent in full, reaches nothing.
    Bytes reaching = after;
    reaching[0] = 0x01;
    EXPECT_FALSE(protocol::decode_script(reaching, before));
}

TEST(RegisterScript, MalformedLineFormsAreRefused) {
    const Bytes good = protocol::encode_script(reload_rounds(2));
    const Bytes header = {0x01, 0x00, 0x00, 0x00, 0x60};
    auto with = [&](Bytes tail) {
        Bytes payload = header;
        payload.insert(payload.end(), tail.begin(), tail.end());
        return payload;
    };
    const Bytes cases[] = {
        Bytes(good.begin(), good.end() - 1),               // cut short
        Bytes{0x01, 0x00},                                 // no base
        with({}),                                          // fine, but with an unknown flag below
        with({9, 1, 1}),                                   // a copy with nothing before it
        with({1, 0, 0, 9, 2, 1}),                          // a copy from before the first step
        with({1, 0, 0, 9, 1, 0}),                          // a copy of no steps
        with({1, 0, 0, 9, 1, 0xFF, 0xFF, 0x03}),           // more steps than a script runs
        with({2, 0, 0}),                                   // a write run of no values
        with({5, 0, 0}),                                   // a read run of no words
        with({8, 0, 0, 0xFF, 0}),                          // a check of no registers
        with({6, 0, 3, 0, 0, 5}),                          // a wait of no reads in a row
        with({1, 0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}),  // a number of more than 32 bits
        with({10, 0}),                                     // an unknown kind
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        Bytes payload = cases[i];
        if (i == 2) payload[0] = 0x03;
        EXPECT_FALSE(protocol::decode_script(payload)) << "case " << i;
    }
    EXPECT_TRUE(protocol::decode_script(with({1, 0, 0, 9, 1, 0xFF, 0xFF, 0x02})));  // 49151 copies
}

TEST(AnswerMemory, WordsAlreadyAnsweredDoNotCrossAgainAndAMalformedAnswerChangesNothing) {
    protocol::AnswerMemory loader;
    protocol::AnswerMemory host;
    const std::vector<std::uint32_t> block = {0x10, 0x14, 0x18, 0x1C};
    struct Round {
        std::vector<std::uint32_t> words;
        std::size_t words_sent;
    };
    const Round rounds[] = {
        {{0, 0, 0x80, 7}, 4},  // all new
        {{0, 0, 0x80, 7}, 0},  // read again: nothing crosses
        {{0, 1, 0x80, 7}, 1},  // one word changed
    };
    for (const Round& round : rounds) {
        const protocol::ScriptAnswer answer{std::nullopt, round.words};
        const Bytes line = loader.encode(answer, block, false);
        EXPECT_EQ(line.size(), 2 + 2 + 1 + 4 * round.words_sent);
        EXPECT_EQ(host.decode(line, block, false), answer);
    }
    // In full: every word, no bitmap, and only these remembered.
    const protocol::ScriptAnswer first_round{std::nullopt, rounds[0].words};
    const Bytes full = loader.encode(first_round, block, true);
    EXPECT_EQ(full.size(), 2 + 2 + 4 * block.size());
    EXPECT_EQ(host.decode(full, block, true), first_round);
    EXPECT_EQ(loader.encode(first_round, block, false).size(), 2 + 2 + 1);
    // A word read twice in one script: the second time from the first.
    const std::vector<std::uint32_t> twice = {0x20, 0x20};
    const protocol::ScriptAnswer same{2, {5, 5}};
    EXPECT_EQ(host.decode(loader.encode(same, twice, false), twice, false), same);

    // Malformed: cut short, more words than the script reads; neither changes what the host
    // remembers, so a later answer that leaves every word out still resolves to the round's.
    protocol::AnswerMemory fresh_loader;
    const Bytes all_new = fresh_loader.encode({std::nullopt, {9, 9, 9, 9}}, block, false);
    EXPECT_FALSE(host.decode(Bytes(all_new.begin(), all_new.end() - 1), block, false));
    EXPECT_FALSE(host.decode(all_new, {0x10, 0x14, 0x18}, false));
    const protocol::ScriptAnswer last_round{std::nullopt, rounds[2].words};
    EXPECT_EQ(host.decode(loader.encode(last_round, block, false), block, false), last_round);
    // A word left out that the host never had (it forgot, or never saw the answer before).
    EXPECT_FALSE(
        protocol::AnswerMemory{}.decode(loader.encode(last_round, block, false), block, false));
    host.forget();
    EXPECT_FALSE(host.decode(loader.encode(last_round, block, false), block, false));
}

}  // namespace
}  // namespace orvex::testing
