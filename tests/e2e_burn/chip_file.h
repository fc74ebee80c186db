#pragma once

// A virtual chip kept in an eFuse file across runs of the built program, for the end-to-end burn
// tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace orvex::testing {

// One virtual chip whose eFuses live in a file across runs.
class Chip {
  public:
    explicit Chip(std::string key) : key_(std::move(key)), file_(dir_ / "efuse.bin") {
        run({"summary"});  // creates the blank eFuse file
    }

    // A run that asks for the confirmation word on standard input.
    ProgramRun run(const std::vector<std::string>& command, const std::string& input = "") const {
        return run_program(dir_, virtual_chip(key_, file_, command), input);
    }
    // A run with --do-not-confirm; `global` options come before the command.
    ProgramRun burn(std::vector<std::string> command,
                    const std::vector<std::string>& global = {}) const {
        command.insert(command.begin(), "--do-not-confirm");
        command.insert(command.begin(), global.begin(), global.end());
        return run(command);
    }
    // A setup burn that must succeed.
    void burned(const std::vector<std::string>& command) const {
        const ProgramRun r = burn(command);
        ASSERT_EQ(r.code, 0) << r.out << r.err;
    }
    // The value text `summary --format value_only` shows for a field in a new run.
    std::string value(const std::string& field) const {
        const ProgramRun r = run({"summary", "--format", "value_only", field});
        EXPECT_EQ(r.code, 0) << r.err;
        std::string text = r.out;
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text.substr(text.rfind('\n') + 1);
    }
    std::string file_bytes() const { return read_file(file_); }
    // A data file in the chip's folder.
    std::string data_file(const std::string& name, const std::string& bytes) const {
        write_file(dir_ / name, bytes);
        return (dir_ / name).string();
    }
    std::string folder() const { return dir_.path().string(); }

    const std::filesystem::path& file() const { return file_; }
    const ScratchDir& dir() const { return dir_; }
    const std::string& key() const { return key_; }

  private:
    ScratchDir dir_;
    std::string key_;
    std::filesystem::path file_;
};

inline bool has_line(const std::string& text, const std::string& line) {
    return ("\n" + text + "\n").find("\n" + line + "\n") != std::string::npos;
}

}  // namespace orvex::testing
