// Protocol version 1 against version 2 over orvex-sim: the same burns make exactly the same
// register writes, in the same order, whichever version the loader speaks (version 2 only takes
// fewer round trips), and a loader that speaks only version 1 is served as before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serial/sim_process.h"

namespace orvex::testing {
namespace {

std::string counting_bytes(int n, int first) {
    std::string bytes;
    for (int i = 0; i < n; ++i) bytes += static_cast<char>(first + i);
    return bytes;
}

// A burn on one chip of each shape, after the steps that prepare the chip.
struct TraceCase {
    const char* name;
    const char* chip;
    std::vector<std::vector<std::string>> preparation;  // run over --virt on the eFuse file
    std::vector<std::string> burn;
    // Round trips the burn takes over version 2 at most, connecting included (the targets of
    // scripts/bench-link.sh): on an RS-coded chip one per block for its program, all the reloads
    // after it with their error reports, and the read back; not one per register access.
    int v2_round_trips;
    // Bytes on the line over version 2 at most, as a share of the register bytes the burn moves
    // (the benchmark's floor); 0: not checked.
    double v2_line_bytes_per_data_byte;
};

const TraceCase kTraceCases[] = {
    {"SorvinField", "sorvin", {}, {"burn-efuse", "DIS_ICACHE", "1"}, 6, 1.4},
    {"SorvinKey", "sorvin", {}, {"burn-key", "BLOCK_KEY0", "key32.bin", "XTS_AES_128_KEY"}, 8, 1.4},
    {"LumetThreeQuarterKey",
     "lumet",
     {{"burn-efuse", "CODING_SCHEME", "1"}},
     {"burn-key", "flash_encryption", "key24.bin", "--no-protect-key"},
     16,
     0},
};

struct OverVersion {
    std::string trace;
    std::string efuses;
    std::map<std::string, double> stats;
};

OverVersion burn_over(const ScratchDir& dir, const TraceCase& c, int version) {
    const std::string tag = "v" + std::to_string(version);
    const std::string efuse_file = (dir / (tag + ".bin")).string();
    for (const auto& step : c.preparation) {
        std::vector<std::string> args = {
            "--chip", c.chip, "--virt", "--path-efuse-file", efuse_file, "--do-not-confirm"};
        args.insert(args.end(), step.begin(), step.end());
        const ProgramRun prepared = run_orvex(dir, args);
        EXPECT_EQ(prepared.code, 0) << prepared.out << prepared.err;
    }
    SimProcess sim(c.chip,
                   {"--efuse-file", efuse_file, "--protocol", std::to_string(version),
                    "--trace-writes", (dir / (tag + ".trace")).string()},
                   dir / (tag + ".stats"));
    std::vector<std::string> args = {"--chip", c.chip, "--port", sim.device(), "--do-not-confirm"};
    args.insert(args.end(), c.burn.begin(), c.burn.end());
    const ProgramRun run = run_orvex(dir, args);
    EXPECT_EQ(run.code, 0) << tag << "\n" << run.out << run.err;
    EXPECT_NE(run.out.find("Successful."), std::string::npos) << tag << "\n" << run.out;
    OverVersion result;
    result.stats = sim.stop();
    result.trace = read_file(dir / (tag + ".trace"));
    result.efuses = read_file(efuse_file);
    return result;
}

class WritesOverBothVersions : public ::testing::TestWithParam<TraceCase> {};

TEST_P(WritesOverBothVersions, AreIdenticalInValueAndOrder) {
    const TraceCase c = GetParam();
    ScratchDir dir;
    write_file(dir / "key32.bin", counting_bytes(32, 0x21));
    write_file(dir / "key24.bin", counting_bytes(24, 0x41));
    const OverVersion v1 = burn_over(dir, c, 1);
    const OverVersion v2 = burn_over(dir, c, 2);
    ASSERT_FALSE(v1.trace.empty());
    EXPECT_EQ(v2.trace, v1.trace);
    EXPECT_EQ(v2.efuses, v1.efuses);
    EXPECT_NE(v1.efuses, std::string(v1.efuses.size(), '\0'));
    // Version 2 carries the same writes in a small part of the requests.
    EXPECT_LT(2 * v2.stats.at("executed"), v1.stats.at("executed"))
        << v2.stats.at("executed") << " against " << v1.stats.at("executed");
    EXPECT_LE(v2.stats.at("executed"), c.v2_round_trips);
    EXPECT_LE(v2.stats.at("answers_sent"), c.v2_round_trips);
    // Over version 1 the loader pauses after each read command before the host polls; in a
    // script the idle wait that follows ends as soon as the controller is idle: no pause.
    EXPECT_EQ(v2.stats.at("paused_us"), 0) << v1.stats.at("paused_us") << " us over version 1";
    if (c.v2_line_bytes_per_data_byte > 0) {
        const double line_bytes = v2.stats.at("bytes_in") + v2.stats.at("bytes_out");
        EXPECT_LE(line_bytes, c.v2_line_bytes_per_data_byte * v2.stats.at("data_bytes"))
            << line_bytes << " line bytes for " << v2.stats.at("data_bytes") << " data bytes";
    }
}

INSTANTIATE_TEST_SUITE_P(OneChipOfEachShape, WritesOverBothVersions,
                         ::testing::ValuesIn(kTraceCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvex::testing
