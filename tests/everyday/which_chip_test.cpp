// A virtual chip run that names no chip says on standard error which chip it uses, and leaves
// standard output as it was.
#include <gtest/gtest.h>

#include "support/virtual_chip_runs.h"

namespace orvex::testing {
namespace {

const std::string kNote =
    "Chip not specified, using LUMET by default. Specify the --chip option to use another chip.";

TEST(WhichChip, AVirtualRunWithoutAChipSaysWhichItUses) {
    struct Case {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        bool noted;
    };
    const Case cases[] = {
        {{"--virt", "summary", "--format", "value_only", "MAC"}, {}, true},
        {{"-q", "--virt", "summary", "--format", "value_only", "MAC"}, {}, true},
        {{"--virt", "--chip", "auto", "dump"}, {}, true},
        {{"--virt", "--chip", "lumet", "summary", "--format", "value_only", "MAC"}, {}, false},
        {{"--virt", "summary", "--format", "value_only", "MAC"}, {{"TARVIC_CHIP", "lumet"}}, false},
        {{"--virt", "--chip", "sorvin", "dump"}, {}, false},
        {{"--virt", "summary", "--help"}, {}, false},  // the help has its own note
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ProgramRun r = run_program_with(dir, c.args, RunSetup{.env = c.env});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(has_line(r.err, kNote), c.noted) << r.err;
        EXPECT_EQ(r.out.find(kNote), std::string::npos) << r.out;
    }
    // The note is no part of the answer a script reads.
    const ProgramRun quiet =
        run_program(dir, {"-q", "--virt", "summary", "--format", "value_only", "MAC"});
    EXPECT_EQ(quiet.out.find('\n'), quiet.out.size() - 1) << quiet.out;
}

}  // namespace
}  // namespace orvex::testing
