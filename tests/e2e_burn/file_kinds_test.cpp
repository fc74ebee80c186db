// A pipe where the command line names a file: decided from the file's kind before anything is
// read or written that could wait for the pipe's other end, so the run ends at once with a clear
// error and the eFuse file as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/virtual_chip_runs.h"

namespace orvex {
namespace {

using testing::ProgramRun;
using testing::RunSetup;

TEST(FileKinds, APipeForAFileEndsTheRunAtOnce) {
    struct Case {
        std::vector<std::string> command;  // "{pipe}" stands for a pipe nobody opened
        std::string message;               // in the error output, "{pipe}" as above
    };
    const std::vector<Case> cases = {
        {{"apply-config", "{pipe}"}, "Cannot read the manifest {pipe}: it is not a regular file"},
        {{"--extend-efuse-table", "{pipe}", "summary"},
         "Cannot read the custom eFuse table {pipe}: it is not a regular file"},
        {{"export-config", "--file", "{pipe}"}, "File '{pipe}' is not a regular file."},
        {{"summary", "--file", "{pipe}"}, "File '{pipe}' is not a regular file."},
        {{"dump", "--file-name", "{pipe}"}, "File '{pipe}' is not a regular file."},
        // Key and data files may come through a pipe; one nobody writes to reads as empty.
        {{"--do-not-confirm", "burn-key", "BLOCK_KEY0", "{pipe}", "XTS_AES_128_KEY"},
         "Incorrect key file size 0"},
        {{"--do-not-confirm", "burn-block-data", "BLOCK3", "{pipe}"}, "data file is 0 bytes"},
    };
    for (const Case& c : cases) {
        testing::Chip chip("sorvin");
        const std::string pipe = (chip.dir() / "pipe").string();
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        const auto place = [&](std::string text) {
            for (auto at = text.find("{pipe}"); at != std::string::npos; at = text.find("{pipe}"))
                text.replace(at, 6, pipe);
            return text;
        };
        std::vector<std::string> command;
        for (const std::string& word : c.command) command.push_back(place(word));
        SCOPED_TRACE(c.command.front() + " " + c.command.back());
        const std::string before = chip.file_bytes();
        // A run that waits for the pipe is ended after a while, so that the test reports it.
        const ProgramRun r = testing::run_program_with(
            chip.dir(), testing::virtual_chip("sorvin", chip.file(), command),
            RunSetup{.wrapper = {"timeout", "20"}}, "BURN\n");
        EXPECT_EQ(r.code, 2) << r.out << r.err;
        EXPECT_NE(r.err.find(place(c.message)), std::string::npos) << r.err;
        EXPECT_EQ(chip.file_bytes(), before);
    }
}

}  // namespace
}  // namespace orvex
