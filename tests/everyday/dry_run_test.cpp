// --dry-run: every check and listing of a burn line, then nothing burned.
#include <gtest/gtest.h>

#include "support/virtual_chip_runs.h"

namespace orvex::testing {
namespace {

const std::string kDryRunEnd = "Dry run (--dry-run): stopped before burning; nothing was burned.";

TEST(DryRun, StopsAtTheConfirmationAndLeavesTheEfuseFileAsItWas) {
    const Chip chip("sorvin");
    const std::string before = chip.file_bytes();
    struct Case {
        std::vector<std::string> command;
        int code;
    };
    const std::vector<Case> cases = {
        {{"--dry-run", "burn-efuse", "DIS_TWAI", "1"}, 0},
        // A batch line: both commands stage, the one burn at the end stops.
        {{"--dry-run", "burn-efuse", "DIS_TWAI", "1", "burn-bit", "BLOCK3", "0", "summary"}, 0},
        {{"--dry-run", "--do-not-confirm", "burn-efuse", "DIS_TWAI", "1"}, 0},
        // A line that would be refused is still refused.
        {{"--dry-run", "burn-efuse", "DIS_TWAI", "2"}, 2},
        {{"--dry-run", "burn-efuse", "DIS_TWAI", "1", "burn-bit", "BLOCK3", "999"}, 2},
    };
    for (const Case& c : cases) {
        const std::string line = ::testing::PrintToString(c.command);
        // "BURN" waits on the input: a dry run must not read it.
        const ProgramRun r = chip.run(c.command, "BURN\n");
        EXPECT_EQ(r.code, c.code) << line << r.out << r.err;
        EXPECT_EQ(has_line(r.out, kDryRunEnd), c.code == 0) << line << r.out;
        EXPECT_EQ(r.out.find("Type 'BURN'"), std::string::npos) << line << r.out;
        EXPECT_EQ(r.out.find("Successful."), std::string::npos) << line << r.out;
        if (c.code == 0) {
            EXPECT_TRUE(in_order(r.out, {"Check all blocks for burn...",
                                         "This is an irreversible operation!", kDryRunEnd}))
                << line << r.out;
        }
        EXPECT_EQ(chip.file_bytes(), before) << line;
    }
    EXPECT_EQ(chip.value("DIS_TWAI"), "False");
}

}  // namespace
}  // namespace orvex::testing
