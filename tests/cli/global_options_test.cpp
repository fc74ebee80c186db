// The global options' table: each option sets its own member of the run's options, and a line
// without options gives the command line's defaults.
#include "cli/global_options.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "cli/chain.h"

namespace orvex::cli {
namespace {

RunOptions parsed(const std::vector<std::string>& words) {
    return run_options_of(parse_options(global_options_spec(), words));
}

TEST(GlobalOptions, DefaultsAreTheCommandLines) {
    const RunOptions options = parsed({});
    EXPECT_EQ(options.chip, "auto");
    EXPECT_EQ(options.baud, 115200);
    EXPECT_EQ(options.before, "default-reset");
    EXPECT_FALSE(options.port);
    EXPECT_EQ(options.answer_deadline, std::chrono::milliseconds(10000));
    EXPECT_TRUE(options.postpone);  // on for the command line, off for a library caller
    EXPECT_FALSE(RunOptions{}.postpone);
    EXPECT_FALSE(options.virt_efuse_file);
    EXPECT_FALSE(options.extend_efuse_table);
    for (bool flag : {options.quiet, options.debug, options.virt, options.do_not_confirm,
                      options.dry_run, options.skip_connect, options.read_only}) {
        EXPECT_FALSE(flag);
    }
}

// Each option alone: the member it names changes, no other does.
TEST(GlobalOptions, EachOptionSetsItsOwnMember) {
    struct Case {
        std::vector<std::string> words;
        bool (*holds)(const RunOptions&);
    };
    const std::vector<Case> cases = {
        {{"--chip", "pellix"}, [](const RunOptions& o) { return o.chip == "pellix"; }},
        {{"--baud", "0x38400"}, [](const RunOptions& o) { return o.baud == 230400; }},
        {{"--port", "/dev/ttyX"}, [](const RunOptions& o) { return o.port == "/dev/ttyX"; }},
        {{"--answer-deadline", "2.5"},
         [](const RunOptions& o) { return o.answer_deadline == std::chrono::milliseconds(2500); }},
        {{"--before", "no-reset"}, [](const RunOptions& o) { return o.before == "no-reset"; }},
        {{"--quiet"}, [](const RunOptions& o) { return o.quiet; }},
        {{"--debug"}, [](const RunOptions& o) { return o.debug; }},
        {{"--virt"}, [](const RunOptions& o) { return o.virt; }},
        {{"--path-efuse-file", "f.bin"},
         [](const RunOptions& o) { return o.virt_efuse_file == "f.bin"; }},
        {{"--do-not-confirm"}, [](const RunOptions& o) { return o.do_not_confirm; }},
        {{"--dry-run"}, [](const RunOptions& o) { return o.dry_run; }},
        {{"--no-postpone"}, [](const RunOptions& o) { return !o.postpone; }},
        {{"--extend-efuse-table", "/dev/null"},
         [](const RunOptions& o) { return o.extend_efuse_table == "/dev/null"; }},
    };
    const RunOptions defaults = parsed({});
    for (const Case& c : cases) {
        const RunOptions options = parsed(c.words);
        EXPECT_TRUE(c.holds(options)) << c.words.front();
        EXPECT_FALSE(c.holds(defaults)) << c.words.front();
        // Nothing else moved: only the one member differs from the defaults.
        const int changed =
            (options.chip != defaults.chip) + (options.baud != defaults.baud) +
            (options.port != defaults.port) +
            (options.answer_deadline != defaults.answer_deadline) +
            (options.before != defaults.before) + (options.quiet != defaults.quiet) +
            (options.debug != defaults.debug) + (options.virt != defaults.virt) +
            (options.virt_efuse_file != defaults.virt_efuse_file) +
            (options.do_not_confirm != defaults.do_not_confirm) +
            (options.dry_run != defaults.dry_run) + (options.postpone != defaults.postpone) +
            (options.extend_efuse_table != defaults.extend_efuse_table);
        EXPECT_EQ(changed, 1) << c.words.front();
    }
}

}  // namespace
}  // namespace orvex::cli
