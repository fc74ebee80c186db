// --quiet: standard output holds only what the command printed, ready for a script.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/every_chip.h"
#include "support/virtual_chip_runs.h"

namespace orvex::testing {
namespace {

TEST(Quiet, StandardOutputHoldsOnlyTheDocument) {
    const Chip chip("sorvin");
    chip.burned({"burn-efuse", "DIS_TWAI", "1"});

    const ProgramRun json = chip.run({"-q", "summary", "--format", "json"});
    ASSERT_EQ(json.code, 0) << json.err;
    const nlohmann::json document = nlohmann::json::parse(json.out);  // throws on any extra line
    EXPECT_EQ(document.at("DIS_TWAI").at("value"), true);

    const ProgramRun value = chip.run({"--quiet", "summary", "--format", "value_only", "DIS_TWAI"});
    EXPECT_EQ(value.code, 0) << value.err;
    EXPECT_EQ(value.out, "True\n");

    // Errors still reach standard error, with the exit code.
    const ProgramRun missing = chip.run({"-q", "summary", "--format", "value_only", "NO_SUCH"});
    EXPECT_EQ(missing.code, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("Invalid eFuse name 'NO_SUCH'."), std::string::npos) << missing.err;
}

// A command that writes its result into a file says where on standard output, and under -q on
// standard error: standard output then holds nothing at all.
TEST(Quiet, TheLinesSayingWhereAFileWentGoToStandardErrorUnderQuiet) {
    const Chip chip("sorvin");
    struct Case {
        std::vector<std::string> command;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {{"summary", "--file", "table.txt"}, {"Saving eFuse values to table.txt", "Done"}},
        {{"summary", "--format", "json", "--file", "doc.json"},
         {"Saving eFuse values to doc.json"}},
        {{"dump", "--format", "joint", "--file-name", "all.bin"}, {"Dump eFuse blocks -> all.bin"}},
        {{"dump", "--file-name", "b.bin"},
         {"Dump eFuse block0 -> b0.bin", "Dump eFuse block10 -> b10.bin"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.command));
        std::vector<std::string> quiet_command = c.command;
        quiet_command.insert(quiet_command.begin(), "-q");
        const ProgramRun quiet = chip.run(quiet_command);
        ASSERT_EQ(quiet.code, 0) << quiet.err;
        EXPECT_EQ(quiet.out, "");
        EXPECT_TRUE(in_order(quiet.err, c.lines)) << quiet.err;

        const ProgramRun plain = chip.run(c.command);  // unchanged without -q
        ASSERT_EQ(plain.code, 0) << plain.err;
        EXPECT_TRUE(in_order(plain.out, c.lines)) << plain.out;
        EXPECT_EQ(plain.err, "");
    }
}

// Every chip: what a chip prints while it loads (the revision its definitions are for) is
// progress, not part of the document.
TEST(Quiet, EveryChipsJsonSummaryParsesAlone) {
    for (const std::string_view key : every_chip_key()) {
        SCOPED_TRACE(key);
        const ProgramRun json = Chip(std::string(key)).run({"-q", "summary", "--format", "json"});
        ASSERT_EQ(json.code, 0) << json.err;
        EXPECT_TRUE(nlohmann::json::accept(json.out)) << json.out;
    }
}

// The help for no chip notes that it shows LUMET's commands: on standard output, and with --quiet
// on standard error with the other messages for a person, wherever the help is asked.
TEST(Quiet, TheNoteOfTheHelpGoesToStandardErrorUnderQuiet) {
    const std::string note = "Chip not specified, showing commands for LUMET by default.";
    struct Case {
        std::vector<std::string> args;
        bool quiet;
    };
    const Case cases[] = {
        {{"--help"}, false},
        {{"-q", "--help"}, true},
        {{"--quiet", "--port", "/dev/ttyORVEXTEST", "--help"}, true},
        {{"-q"}, true},
        {{"-q", "--bogus", "--help"}, true},
        {{"-q", "burn-efuse", "--help"}, true},
        {{"burn-efuse", "--help"}, false},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        const ProgramRun r = run_program(dir, c.args);
        std::string words;
        for (const std::string& word : c.args) words += word + " ";
        EXPECT_EQ(r.code, 0) << words << r.err;
        EXPECT_NE(r.out.find("Usage:"), std::string::npos) << words << r.out;
        EXPECT_EQ(r.out.find(note) == std::string::npos, c.quiet) << words << r.out;
        EXPECT_EQ(r.err.find(note) != std::string::npos, c.quiet) << words << r.err;
    }
}

}  // namespace
}  // namespace orvex::testing
