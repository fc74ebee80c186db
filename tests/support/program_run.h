#pragma once

// Runs the built program as a user would: in a folder of its own, with a given standard input,
// and keeps what it printed on each stream and its exit code.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace orvex::testing {

struct ProgramRun {
    int code = -1;  // exit code (the shell reports a crash as 128 + the signal number)
    std::string out;
    std::string err;
};

// A fresh folder under the system's temporary folder, removed with the object.
class ScratchDir {
  public:
    ScratchDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "orvex-test-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
}

// One word for the shell, whatever it holds.
inline std::string shell_word(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// Runs `orvex <args>` in `dir` with `input` on standard input and no TARVIC_* variables.
inline ProgramRun run_program(const ScratchDir& dir, const std::vector<std::string>& args,
                              const std::string& input = "") {
    write_file(dir / ".stdin", input);
    std::string command = "cd " + shell_word(dir.path().string()) +
                          " && env -u TARVIC_PORT -u TARVIC_CHIP -u TARVIC_BAUD " +
                          shell_word(ORVEX_BINARY);
    for (const std::string& arg : args) {
        command += " " + shell_word(arg);
    }
    command += " <.stdin >.stdout 2>.stderr";
    const int status = std::system(command.c_str());
    ProgramRun run;
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = read_file(dir / ".stdout");
    run.err = read_file(dir / ".stderr");
    return run;
}

// The global options that put the run on the virtual chip `chip` kept in `efuse_file`.
inline std::vector<std::string> virtual_chip(const std::string& chip,
                                             const std::filesystem::path& efuse_file,
                                             std::vector<std::string> command) {
    std::vector<std::string> args = {"--chip", chip, "--virt", "--path-efuse-file",
                                     efuse_file.string()};
    args.insert(args.end(), command.begin(), command.end());
    return args;
}

}  // namespace orvex::testing
