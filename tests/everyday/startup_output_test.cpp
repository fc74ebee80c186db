// Scripts start orvex once per value: a read run loads no more than it uses, and writes its
// output into a pipe in large pieces, in the right order with its messages.
#include <gtest/gtest.h>

#include "support/virtual_chip_runs.h"

namespace orvex::testing {
namespace {

bool strace_works() {
    static const bool works = std::system("strace -qq -o /dev/null true >/dev/null 2>&1") == 0;
    return works;
}

std::size_t lines_in(const std::string& text) {
    return count_of(text, "\n");
}

TEST(StartupOutput, APipeGetsTheSummaryInAFewWrites) {
    if (!strace_works()) GTEST_SKIP() << "strace cannot trace here";
    const Chip chip("sorvin");
    const std::filesystem::path log = chip.dir() / "writes.log";
    // The leak checker of a sanitizer build cannot work under ptrace.
    const RunSetup traced{.wrapper = {"strace", "-qq", "-E",
                                      "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1", "-o",
                                      log.string(), "-e", "trace=write"}};
    const ProgramRun r =
        run_program_with(chip.dir(), virtual_chip("sorvin", chip.file(), {"summary"}), traced);
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_GT(lines_in(r.out), 100u) << r.out;
    const std::size_t writes = count_of(read_file(log), "write(1, ");
    EXPECT_GE(writes, 1u);
    EXPECT_LE(writes, 8u) << "standard output is a pipe: no write per line\n" << read_file(log);
}

TEST(StartupOutput, MessagesStandAfterTheLinesPrintedBeforeThemInOneStream) {
    const Chip chip("sorvin");
    // Standard output and standard error into one pipe, as `2>&1 | tee log` in a script.
    struct Case {
        std::vector<std::string> command;
        std::string before;  // a line on standard output
        std::string after;   // a line on standard error
    };
    const Case cases[] = {
        {{"summary", "--format", "value_only", "NO_SUCH"},
         "=== Run \"summary\" command ===",
         "A fatal error occurred: Invalid eFuse name 'NO_SUCH'."},
        {{"summary", "burn-efuse", "DIS_TWAI", "7"},
         "orvex v" ORVEX_VERSION,
         "A fatal error occurred: New value is not accepted for eFuse 'DIS_TWAI'"},
    };
    for (const Case& c : cases) {
        std::string command = "cd " + shell_word(chip.folder()) + " && " + shell_word(ORVEX_BINARY);
        for (const std::string& word : virtual_chip("sorvin", chip.file(), c.command)) {
            command += " " + shell_word(word);
        }
        command += " </dev/null 2>&1 | cat >both.txt";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const std::string both = read_file(chip.dir() / "both.txt");
        const auto before = both.find(c.before);
        const auto after = both.find(c.after);
        ASSERT_NE(before, std::string::npos) << both;
        ASSERT_NE(after, std::string::npos) << both;
        EXPECT_LT(before, after) << both;
    }
}

// libcrypto is loaded when a key file is first read: a summary or the help never loads it.
TEST(StartupOutput, AShortRunDoesNotLoadLibcrypto) {
    ScratchDir dir;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--chip", "sorvin", "--virt", "summary"},
          std::vector<std::string>{"--chip", "lumet", "--help"}}) {
        const ProgramRun r = run_program_with(dir, args, RunSetup{.env = {{"LD_DEBUG", "libs"}}});
        ASSERT_EQ(r.code, 0) << r.err;
        // The loader reports the libraries it loads; the C library is always one.
        EXPECT_NE(r.err.find("libc.so"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("libcrypto"), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace orvex::testing
