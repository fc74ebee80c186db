// Runs that did not do what they were asked must not exit 0: a mistyped command word, a value
// asked for a field that does not exist, a virtual eFuse file of another chip family.
#include <gtest/gtest.h>

#include "support/virtual_chip_runs.h"

namespace orvex::testing {
namespace {

TEST(FailureExit, MistakesEndWithExitCode2AndAHintWhereOneIsClose) {
    const Chip chip("sorvin");
    struct Case {
        std::vector<std::string> command;
        int code;
        std::vector<std::string> err_lines;  // whole lines of standard error, in order
    };
    const std::vector<Case> cases = {
        {{"summry"}, 2, {"Error: No such command 'summry'.", "Did you mean 'summary'?"}},
        {{"burn-efsue", "DIS_TWAI", "1"},
         2,
         {"Error: No such command 'burn-efsue'.", "Did you mean 'burn-efuse'?"}},
        {{"frobnicate"}, 2, {"Error: No such command 'frobnicate'."}},
        {{"summary", "--format", "value_only", "DIS_TWAJ"},
         2,
         {fatal("Invalid eFuse name 'DIS_TWAJ'."), "Did you mean 'DIS_TWAI'?"}},
        {{"summary", "--format", "value_only", "NOT_A_FIELD"},
         2,
         {fatal("Invalid eFuse name 'NOT_A_FIELD'.")}},
        // Help only when nothing follows the global options.
        {{}, 0, {}},
        // --version runs no command: with one it is refused, not shown while the command is
        // skipped.
        {{"--version"}, 0, {}},
        {{"--version", "burn-efuse", "DIS_TWAI", "1"},
         2,
         {"Error: Option '--version' runs no command, so 'burn-efuse' would not run: give "
          "--version alone, or leave it out."}},
        {{"--version", "summry"},
         2,
         {"Error: No such command 'summry'.", "Did you mean 'summary'?"}},
    };
    for (const Case& c : cases) {
        const std::string line = ::testing::PrintToString(c.command);
        const ProgramRun r = chip.run(c.command, "BURN\n");
        EXPECT_EQ(r.code, c.code) << line << r.out << r.err;
        EXPECT_TRUE(in_order(r.err, c.err_lines)) << line << r.err;
        EXPECT_EQ(r.err.find("Did you mean") == std::string::npos,
                  c.err_lines.empty() || c.err_lines.back().find("Did you") == std::string::npos)
            << line << r.err;
    }
    EXPECT_EQ(chip.value("DIS_TWAI"), "False");  // nothing was burned by the typo line
    // The other name of a field gives that field's value.
    EXPECT_EQ(chip.value("DIS_CAN"), "False");
}

TEST(FailureExit, VirtualFileOfAnotherSizeIsRefusedAndLeftUnchanged) {
    const ScratchDir dir;
    const std::string lumet_image(288, '\x5a');
    const std::string sorvin_image(512, '\0');
    struct Case {
        std::vector<std::string> chip_option;  // empty: --virt alone means lumet
        std::string bytes;
        std::string sizes;
    };
    for (const Case& c : {Case{{},
                               sorvin_image,
                               "holds 512 bytes, but the eFuse image of a lumet "
                               "chip is 288 bytes"},
                          Case{{"--chip", "sorvin"},
                               lumet_image,
                               "holds 288 bytes, but the eFuse image of a sorvin chip is 512 "
                               "bytes"}}) {
        write_file(dir / "efuse.bin", c.bytes);
        std::vector<std::string> args = c.chip_option;
        for (const char* word : {"--virt", "--path-efuse-file", "efuse.bin", "--do-not-confirm",
                                 "burn-efuse", "WR_DIS", "1"}) {
            args.push_back(word);
        }
        const ProgramRun r = run_program(dir, args);
        EXPECT_EQ(r.code, 2) << r.out << r.err;
        EXPECT_NE(r.err.find(c.sizes), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("another chip family"), std::string::npos) << r.err;
        EXPECT_EQ(read_file(dir / "efuse.bin"), c.bytes);
    }
}

}  // namespace
}  // namespace orvex::testing
