#pragma once

// Runs the built program as a user would: in a folder of its own, with a given standard input,
// and keeps what it printed on each stream and its exit code. RunningProgram also lets a test act
// while the program runs (answer a prompt, interrupt it) and set the run up as a fault would
// (a file-size limit, another user, a program that runs it).
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace orvex::testing {

struct ProgramRun {
    int code = -1;  // exit code (the shell reports a crash as 128 + the signal number)
    std::string out;
    std::string err;
};

// The names in a folder, sorted, other than the stream files run_program keeps there.
inline std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename();
        if (name != ".stdin" && name != ".stdout" && name != ".stderr") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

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

// How a run is set up beyond its words.
struct RunSetup {
    std::optional<rlim_t> file_size_limit{};   // RLIMIT_FSIZE of the program, in bytes
    std::optional<uid_t> user{};               // run as this user and its group (needs root)
    std::vector<std::string> wrapper{};        // a program that runs orvex, e.g. strace and options
    std::map<std::string, std::string> env{};  // set in the program's environment
};

// The program running in `dir`, with pipes for its three streams, so that a test can wait for
// what it prints and act meanwhile. No TARVIC_* variables reach it.
class RunningProgram {
  public:
    RunningProgram(const ScratchDir& dir, const std::vector<std::string>& args,
                   const RunSetup& setup = {}) {
        std::signal(SIGPIPE, SIG_IGN);  // writing to a program that has ended is no crash
        int in[2], out[2], err[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
            ::pipe2(err, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        std::vector<std::string> words = setup.wrapper;
        words.push_back(ORVEX_BINARY);
        words.insert(words.end(), args.begin(), args.end());
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
            for (const char* name : {"TARVIC_PORT", "TARVIC_CHIP", "TARVIC_BAUD"}) ::unsetenv(name);
            for (const auto& [name, value] : setup.env) ::setenv(name.c_str(), value.c_str(), 1);
            if (setup.file_size_limit) {
                const rlimit limit{*setup.file_size_limit, *setup.file_size_limit};
                if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
            }
            if (setup.user && (::setgid(*setup.user) != 0 || ::setuid(*setup.user) != 0))
                ::_exit(126);
            std::vector<char*> argv;
            for (auto& w : words) argv.push_back(w.data());
            argv.push_back(nullptr);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        in_ = in[1];
        out_ = out[0];
        err_ = err[0];
    }
    ~RunningProgram() {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        for (int fd : {in_, out_, err_})
            if (fd >= 0) ::close(fd);
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // Reads what the program prints until its standard output holds `text`; false when the
    // program closed its output first or `seconds` passed.
    bool wait_for_output(const std::string& text, int seconds = 30) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (run_.out.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !read_some(static_cast<int>(left.count()))) return false;
        }
        return true;
    }
    void write_input(const std::string& text) {
        if (in_ >= 0 && !text.empty()) {
            const ssize_t n = ::write(in_, text.data(), text.size());
            (void)n;
        }
    }
    void close_input() {
        if (in_ >= 0) ::close(in_);
        in_ = -1;
    }
    void signal(int sig) { ::kill(pid_, sig); }

    // Closes standard input, reads everything and waits for the end. The code is the exit
    // code, or 128 + the signal that ended the program.
    ProgramRun finish() {
        close_input();
        while (read_some(-1)) {
        }
        int status = 0;
        ::waitpid(pid_, &status, 0);
        ended_ = true;
        run_.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return run_;
    }

  private:
    // Reads from whichever output has data; false once both are closed or on time-out.
    bool read_some(int timeout_ms) {
        pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
        if (out_ < 0 && err_ < 0) return false;
        if (::poll(fds, 2, timeout_ms) <= 0) return false;
        char buffer[4096];
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (i == 0 ? run_.out : run_.err).append(buffer, static_cast<std::size_t>(n));
            } else {
                ::close(fds[i].fd);
                (i == 0 ? out_ : err_) = -1;
            }
        }
        return true;
    }

    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
    bool ended_ = false;
    ProgramRun run_;
};

// Runs `orvex <args>` set up as `setup` says, with `input` and then end of input.
inline ProgramRun run_program_with(const ScratchDir& dir, const std::vector<std::string>& args,
                                   const RunSetup& setup, const std::string& input = "") {
    RunningProgram program(dir, args, setup);
    program.write_input(input);
    return program.finish();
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
