// A line that stalls: orvex-sim stops hearing and answering for a while in the middle of a key
// burn, as a USB-serial adapter does. A stall shorter than the answer deadline loses nothing and
// carries no request out twice; a longer one ends the run as a partial burn (exit code 3, with
// its account). A loader that is slow to
// answer is still reached.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "serial/sim_process.h"

namespace orvex::testing {
namespace {

const std::vector<std::string> kKeyBurn = {"burn-key", "BLOCK_KEY0", "key.bin", "XTS_AES_128_KEY"};

std::string key_bytes() {
    std::string key;
    for (int i = 0; i < 32; ++i) key += static_cast<char>(0x51 + 3 * i);
    return key;
}

std::vector<std::string> serial_run(const SimProcess& sim, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--chip", "sorvin", "--port", sim.device(),
                                     "--do-not-confirm"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), kKeyBurn.begin(), kKeyBurn.end());
    return args;
}

// The key burn without any stall: what the chip must end as, and what the line carried.
struct CleanBurn {
    std::string efuses;
    std::map<std::string, double> stats;
};

CleanBurn clean_burn(const ScratchDir& dir) {
    SimProcess sim("sorvin", {"--efuse-file", (dir / "clean.bin").string()}, dir / "clean.stats");
    const ProgramRun run = run_orvex(dir, serial_run(sim));
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    CleanBurn clean;
    clean.stats = sim.stop();
    clean.efuses = read_file(dir / "clean.bin");
    return clean;
}

struct StallCase {
    const char* name;
    const char* option;  // --stall-at-request or --stall-at-byte
    double at;           // where in the clean burn's requests or bytes
    int ms;
};

class StallDuringKeyBurn : public ::testing::TestWithParam<StallCase> {};

TEST_P(StallDuringKeyBurn, EndsExactlyAsAskedWithNothingDoneTwice) {
    const StallCase c = GetParam();
    ScratchDir dir;
    write_file(dir / "key.bin", key_bytes());
    const CleanBurn clean = clean_burn(dir);
    const double total = std::string(c.option) == "--stall-at-request"
                             ? clean.stats.at("frames_received")
                             : clean.stats.at("bytes_in");
    const auto number = static_cast<long long>(std::llround(c.at * total));
    SimProcess sim("sorvin",
                   {"--efuse-file", (dir / "sim.bin").string(), c.option,
                    std::to_string(number) + ":" + std::to_string(c.ms)},
                   dir / "stats");
    const auto start = std::chrono::steady_clock::now();
    const ProgramRun run = run_orvex(dir, serial_run(sim));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("Successful."), std::string::npos) << run.out;
    const auto stats = sim.stop();
    EXPECT_EQ(stats.at("stalls"), 1) << "the stall never came: at " << number << " of " << total;
    EXPECT_GE(took, std::chrono::milliseconds(c.ms));
    // Every request carried out once: as many as without the stall.
    EXPECT_EQ(stats.at("executed"), clean.stats.at("executed"));
    EXPECT_EQ(read_file(dir / "sim.bin"), clean.efuses);
}

const StallCase kStalls[] = {
    {"HalfSecondAtAQuarterOfTheRequests", "--stall-at-request", 0.25, 500},
    {"HalfSecondInsideAFrameAtTwoFifthsOfTheBytes", "--stall-at-byte", 0.4, 500},
    {"TwoSecondsAtHalfTheRequests", "--stall-at-request", 0.5, 2000},
    {"TwoSecondsInsideAFrameAtSevenTenthsOfTheBytes", "--stall-at-byte", 0.7, 2000},
    {"FourSecondsAtTheLastRequests", "--stall-at-request", 0.9, 4000},
    {"FourSecondsInsideAFrameNearTheEnd", "--stall-at-byte", 0.95, 4000},
};

INSTANTIATE_TEST_SUITE_P(StallsOfHalfTwoAndFourSeconds, StallDuringKeyBurn,
                         ::testing::ValuesIn(kStalls),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StallLongerThanTheDeadline, EndsTheRunAsAPartialBurnWithItsAccount) {
    ScratchDir dir;
    write_file(dir / "key.bin", key_bytes());
    const CleanBurn clean = clean_burn(dir);
    // The request before the last: the key block is burned by then.
    const auto late = static_cast<long long>(clean.stats.at("frames_received") - 1);
    SimProcess sim("sorvin",
                   {"--efuse-file", (dir / "sim.bin").string(), "--stall-at-request",
                    std::to_string(late) + ":30000"},
                   dir / "stats");
    const auto start = std::chrono::steady_clock::now();
    const ProgramRun run = run_orvex(dir, serial_run(sim, {"--answer-deadline", "1.5"}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    // A failure after burning began, with the account of what is on the chip.
    EXPECT_EQ(run.code, 3) << run.out << run.err;
    EXPECT_NE((run.out + run.err).find("The burn failed after it had begun"), std::string::npos)
        << run.out << run.err;
    // Given up at the deadline; a chip lost at the read command is looked for again first.
    const bool gone = run.err.find("stopped answering: no valid answer to ") != std::string::npos &&
                      run.err.find(" within 1.5 s.") != std::string::npos;
    const bool not_found_again =
        run.out.find("Can not re-connect to the chip.") != std::string::npos &&
        run.err.find("Failed to connect to the chip on ") != std::string::npos;
    EXPECT_TRUE(gone || not_found_again) << run.out << run.err;
    EXPECT_EQ(run.out.find("Successful."), std::string::npos) << run.out;
}

// A loader that takes half a second over every answer, SYNC included, is found and served.
TEST(SlowLoader, HalfASecondOfLatencyIsConnectedTo) {
    ScratchDir dir;
    SimProcess sim("sorvin", {"--latency-ms", "500"}, dir / "stats");
    const ProgramRun run = run_orvex(dir, {"--chip", "sorvin", "--port", sim.device(), "summary",
                                           "--format", "value_only", "DIS_TWAI"});
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("Connected to SORVIN"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("False\n"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace orvex::testing
