#pragma once

// A virtual chip whose eFuses live in a file across runs of the built program, and the checks the
// end-to-end tests make on what the program printed.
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
        return testing::run_program(dir_, testing::virtual_chip(key_, file_, command), input);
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
    std::string file_bytes() const { return testing::read_file(file_); }
    // A data file in the chip's folder.
    std::string data_file(const std::string& name, const std::string& bytes) const {
        testing::write_file(dir_ / name, bytes);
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
inline std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}
// The lines appear in this order (others may stand between them).
inline bool in_order(const std::string& text, const std::vector<std::string>& lines) {
    std::size_t from = 0;
    const std::string all = "\n" + text + "\n";
    for (const auto& line : lines) {
        const auto at = all.find("\n" + line + "\n", from);
        if (at == std::string::npos) return false;
        from = at + line.size() + 1;
    }
    return true;
}
inline std::string fatal(const std::string& message) {
    return "A fatal error occurred: " + message;
}

// Bytes in address order, shown as the summary shows them.
inline std::string shown(const std::string& bytes) {
    static const char* const kDigits = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        if (!out.empty()) out += ' ';
        out += kDigits[b >> 4];
        out += kDigits[b & 0xf];
    }
    return out;
}
}  // namespace orvex::testing
