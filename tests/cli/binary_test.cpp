// Runs of the built program: exit codes and what it prints.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/exit_request.h"
#include "core/fatal_error.h"
#include "core/log.h"
#include "efuse/model/kova_efuses_base.h"
#include "orvex/orvex.h"
#include "support/memory_link.h"
#include "support/scratch_dir.h"

namespace {

struct ProgramRun {
    // It stays -1 when popen fails and is set to -1 when the shell did not exit normally. Neither
    // can match the 0 or 2 that the tests expect.
    int code = -1;
    std::string output;  // standard output and standard error together
};

// Runs `orvex <args>` with the TARVIC_* variables cleared, then `env` set.
ProgramRun run_orvex(const std::string& args, const std::string& env = "") {
    // The removals stand before the assignments, so a value given in env replaces whatever the
    // surrounding shell exported. The shell splits args itself, so a word with blanks or shell
    // characters needs its own quotes. Input from /dev/null ends at once, so a program that tried
    // to read could not hang the test.
    const std::string command = "env -u TARVIC_PORT -u TARVIC_CHIP -u TARVIC_BAUD " + env + " " +
                                ORVEX_BINARY + " " + args + " 2>&1 </dev/null";
    ProgramRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    std::array<char, 4096> buffer{};
    // The pipe is drained until end of file before pclose waits, because a child blocked on a full
    // pipe would not finish.
    for (std::size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
        run.output.append(buffer.data(), n);
    }
    const int status = pclose(pipe);
    // pclose gives a wait status, not the exit code itself, so the code has to be extracted before
    // it is compared.
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

const char* const kLumetNote =
    "Chip not specified, showing commands for LUMET by default. Specify the --chip option to get "
    "chip-specific help.";

TEST(Binary, HelpShowsBothPanelsAndOpensNothing) {
    // No words at all counts as a request for help. The joined form --chip=sorvin still shows the
    // LUMET note, while the two-word form checked after the loop does not; prescan_chip draws the
    // same line and gives "auto" for the joined form.
    for (const std::string args :
         {"", "--help", "--port /dev/ttyORVEXTEST --help", "-h summary", "--chip=sorvin --help"}) {
        const ProgramRun run = run_orvex(args);
        EXPECT_EQ(run.code, 0) << args << "\n" << run.output;
        // The command name after each heading also pins which command is listed first in that
        // panel.
        const auto burn = run.output.find("Burn commands:\n  read-protect-efuse ");
        const auto read = run.output.find("Read commands:\n  summary ");
        EXPECT_NE(burn, std::string::npos) << args << "\n" << run.output;
        EXPECT_NE(read, std::string::npos) << args;
        EXPECT_LT(burn, read) << args;
        EXPECT_TRUE(has(run.output, "orvex v" ORVEX_VERSION
                                    " - Utility for eFuse configuration in Velmora SoCs."));
        EXPECT_TRUE(has(run.output, kLumetNote)) << args;
        EXPECT_FALSE(has(run.output, "execute-scripts")) << args;
        // The port named in one of these lines does not exist, so a try at opening it would print
        // this text.
        EXPECT_FALSE(has(run.output, "fatal error")) << args << "\n" << run.output;
        for (const auto& line : {run.output}) {
            std::size_t start = 0;
            // end - start is the length without the newline, so a line of exactly 120 characters
            // passes. Text after the last newline is not measured.
            for (std::size_t end; (end = line.find('\n', start)) != std::string::npos;
                 start = end + 1) {
                EXPECT_LE(end - start, 120u) << line.substr(start, end - start);
            }
        }
    }
    const ProgramRun chip_help = run_orvex("--chip sorvin --help");
    EXPECT_EQ(chip_help.code, 0);
    EXPECT_FALSE(has(chip_help.output, kLumetNote));
}

TEST(Binary, CommandHelpGoesThroughTheGroupWithoutConnecting) {
    // BLOCK3 has no data file after it, yet the run exits with 0: help has to win over the check
    // for complete pairs and over opening the port.
    const ProgramRun run = run_orvex("--port /dev/ttyORVEXTEST burn-block-data BLOCK3 --help");
    EXPECT_EQ(run.code, 0) << run.output;
    EXPECT_TRUE(has(run.output, "orvex v" ORVEX_VERSION "\n"));
    EXPECT_TRUE(has(run.output, kLumetNote));
    EXPECT_TRUE(has(run.output, "Usage: orvex burn-block-data [OPTIONS] [<BLOCK> <DATAFILE>] ..."));
    EXPECT_TRUE(has(run.output, "-o, --offset INTEGER"));
    EXPECT_TRUE(has(run.output, "--force-write-always"));
}

TEST(Binary, UsageAndFatalErrorsExitWithTwo) {
    struct Case {
        std::string args;
        std::string env;
        std::string message;
    };
    const Case cases[] = {
        {"--chip sorvin summary", "",
         "Error: Missing required argument. Please specify the --port option."},
        // The port from the environment is used (and fails: there is no such port).
        {"--chip sorvin summary", "TARVIC_PORT=/dev/ttyORVEXTEST",
         "A fatal error occurred: Could not open /dev/ttyORVEXTEST, the port doesn't exist"},
        {"-p P summary", "", "\nPlease make sure you specified the right port with --port."},
        {"--chip esp summary", "", "'esp' is not one of 'auto', 'lumet', 'rostik'"},
        {"summary", "TARVIC_CHIP=esp", "'esp' is not one of"},
        {"--baud fast -p P summary", "", "'fast' is not a valid baud rate"},
        {"--before hard -p P summary", "", "'hard' is not one of 'default-reset'"},
        {"--port P unknown summary", "", "No such command 'unknown'."},
        {"--port P --bogus summary", "", "--bogus"},
        {"@/nonexistent/args.txt", "", "Cannot read argument file '/nonexistent/args.txt'"},
    };
    // Where a row gives port P and also a bad value, command or option, the message is about that
    // word. Opening P first would report the port instead, so parsing has to be finished before
    // connecting.
    for (const Case& c : cases) {
        const ProgramRun run = run_orvex(c.args, c.env);
        EXPECT_EQ(run.code, 2) << c.args << "\n" << run.output;
        EXPECT_TRUE(has(run.output, c.message)) << c.args << "\n" << run.output;
    }
}

// The advice about --port follows only a serial port that could not be opened or synchronised;
// a virtual chip has no port.
TEST(Binary, PortAdviceFollowsOnlyAPortThatFailed) {
    const std::string hint = "Please make sure you specified the right port with --port.";
    const orvex::testing::ScratchDir dir;
    dir.write("short.bin", "12345");
    struct Case {
        std::string args;
        std::string message;
        bool advice;
    };
    const Case cases[] = {
        {"--chip sorvin --port /dev/ttyORVEXTEST summary", "the port doesn't exist", true},
        {"--chip sorvin --virt --path-efuse-file " + (dir / "short.bin").string() + " summary",
         (dir / "short.bin").string(), false},
        {"--chip sorvin --virt --path-efuse-file " + (dir / "no" / "such" / "x.bin").string() +
             " summary",
         (dir / "no" / "such").string(), false},
    };
    for (const Case& c : cases) {
        const ProgramRun run = run_orvex(c.args);
        EXPECT_EQ(run.code, 2) << c.args << "\n" << run.output;
        EXPECT_TRUE(has(run.output, c.message)) << c.args << "\n" << run.output;
        EXPECT_EQ(has(run.output, hint), c.advice) << c.args << "\n" << run.output;
    }
}

TEST(Binary, RemovedCommandNeverConnects) {
    // The dash and underscore spellings, with and without a port, lead to the same message.
    for (const std::string args : {"execute-scripts a.py --index 1", "--port P execute_scripts"}) {
        const ProgramRun run = run_orvex(args);
        EXPECT_EQ(run.code, 2) << run.output;
        EXPECT_TRUE(has(run.output,
                        "REMOVED: `execute_scripts` was replaced with the public API "
                        "in v5. Please see Migration Guide in documentation for "
                        "details: "))
            << run.output;
        EXPECT_FALSE(has(run.output, "fatal error")) << run.output;
    }
}

TEST(Binary, ReadsArgumentFiles) {
    const orvex::testing::ScratchDir dir;
    const std::filesystem::path file =
        dir.write("args.txt", "# chip for this board\n--chip 'sorvin'\n");
    const ProgramRun run = run_orvex("@" + file.string() + " summary");
    EXPECT_EQ(run.code, 2);
    EXPECT_TRUE(has(run.output, "Missing required argument. Please specify the --port option."))
        << run.output;
}

// The help ends with the exit codes a script can rely on.
TEST(Binary, HelpListsTheExitCodes) {
    const ProgramRun run = run_orvex("--help");
    EXPECT_EQ(run.code, 0);
    const auto at = run.output.find("\nExit status:\n");
    ASSERT_NE(at, std::string::npos) << run.output;
    const std::string section = run.output.substr(at);
    for (const char* line : {"\n  0  The run did everything it was asked",
                             "\n  1  Nothing was burned because the burn "
                             "was not confirmed",
                             "\n  2  Refused or failed before anything was burned",
                             "\n  3  Failed after burning began"}) {
        EXPECT_TRUE(has(section, line)) << line << "\n" << section;
    }
}

// Library callers: help returns normally, errors reach the caller, a caller's link stays open.
TEST(LibraryMain, ReturnsOnHelpAndPassesFailuresOn) {
    std::ostringstream out;
    std::ostringstream err;
    // Both streams are local, so the log is given nullptr further down, before they are destroyed.
    orvex::log::set_output(&out);
    orvex::log::set_error_output(&err);

    // Nothing can be opened under the name P, so a normal return also shows that help leaves the
    // port alone.
    EXPECT_NO_THROW(orvex::main({"--port", "P", "--help"}));
    try {
        orvex::main({"--chip", "sorvin", "summary"});
        ADD_FAILURE() << "a usage error is passed on";
    } catch (const orvex::ExitRequest& exit) {
        // This is the same 2 that the built program exits with for this error.
        EXPECT_EQ(exit.code(), 2);
    }
    auto link = std::make_shared<orvex::testing::PortLink>("SORVIN");
    EXPECT_THROW(orvex::main({"summary", "--format", "value_only"}, link), orvex::FatalError);
    // closed() turns true as soon as close_port is called, so this catches a main that closes a
    // link it was only lent.
    EXPECT_FALSE(link->closed());

    orvex::log::set_output(nullptr);
    orvex::log::set_error_output(nullptr);
    // Help belongs on the output stream and the usage error on the error stream. The runs of the
    // built program cannot tell the two apart, because they merge both into one pipe.
    EXPECT_TRUE(has(out.str(), "Read commands:"));
    EXPECT_TRUE(has(err.str(), "Missing required argument. Please specify the --port option."));
}

// Library callers get the run's exit code: a declined burn, a failure before the burn and a failure
// after burning began are told apart.
TEST(LibraryMain, BurnOutcomesKeepTheirExitCodes) {
    std::ostringstream out;
    std::ostringstream err;
    orvex::log::set_output(&out);
    orvex::log::set_error_output(&err);
    const orvex::testing::ScratchDir dir;
    const std::string file = (dir / "efuse.bin").string();
    const auto burn = [&](std::vector<std::string> command, const std::string& answer) -> int {
        std::istringstream input(answer);
        orvex::KovaEfusesBase::set_confirm_input(&input);
        std::vector<std::string> words = {"--chip", "sorvin", "--virt", "--path-efuse-file", file};
        words.insert(words.end(), command.begin(), command.end());
        int code = 0;
        try {
            orvex::main(words);
        } catch (const orvex::ExitRequest& exit) {
            code = exit.code();
        } catch (const orvex::BurnFailed&) {
            code = 3;
        } catch (const orvex::FatalError&) {
            code = 2;
        }
        orvex::KovaEfusesBase::set_confirm_input(nullptr);
        return code;
    };
    EXPECT_EQ(burn({"burn-bit", "BLOCK3", "0"}, "no\n"), orvex::exit_code::not_confirmed);
    EXPECT_EQ(burn({"burn-bit", "BLOCK3", "0"}, ""), orvex::exit_code::not_confirmed);
    EXPECT_EQ(burn({"--dry-run", "burn-bit", "BLOCK3", "0"}, ""), orvex::exit_code::done);
    EXPECT_EQ(burn({"burn-efuse", "NO_SUCH_FIELD", "1"}, "BURN\n"),
              orvex::exit_code::nothing_burned);
    // Bit 1 of BLOCK3 never takes a burn: bit 0 does, so the chip holds part of the burn.
    ::setenv("ORVEX_TEST_STUCK_BITS", "3:1", 1);
    EXPECT_EQ(burn({"burn-bit", "BLOCK3", "0", "1"}, "BURN\n"), orvex::exit_code::partly_burned);
    ::unsetenv("ORVEX_TEST_STUCK_BITS");
    EXPECT_EQ(burn({"burn-efuse", "DIS_ICACHE", "1"}, "BURN\n"), orvex::exit_code::done);

    orvex::log::set_output(nullptr);
    orvex::log::set_error_output(nullptr);
    EXPECT_TRUE(has(err.str(),
                    "What the chip holds now, read back after the failure:\n"
                    "  BLOCK_USR_DATA   burned but not verified (the chip lacks "
                    "BLOCK_USR_DATA)\n"))
        << err.str();
}

}  // namespace
