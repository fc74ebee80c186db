#pragma once

// Runs orvex-sim as a child process for one test: starts it, learns its pseudo-terminal, and
// stops it (SIGTERM, then SIGKILL) when the object goes. Every wait is bounded.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/program_run.h"

// POSIX leaves this declaration to the program. It has to stand outside the namespace to name the
// C library's variable.
extern char** environ;

namespace orvex::testing {

class SimProcess {
  public:
    // How a new board gets its factory identity: blank, like the virtual chip of --virt, so
    // that the two compare byte for byte, or drawn at random as orvex-sim does by default.
    enum class Identity { blank, drawn };

    // Starts `orvex-sim --chip <chip> <options>`, its statistics going to `stats_file`.
    SimProcess(const std::string& chip, const std::vector<std::string>& options,
               const std::filesystem::path& stats_file, Identity identity = Identity::blank)
        : stats_file_(stats_file) {
        std::vector<std::string> args = {ORVEX_SIM_BINARY, "--chip", chip, "--stats",
                                         stats_file.string()};
        if (identity == Identity::blank) args.push_back("--blank-identity");
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        int out[2];
        if (::pipe(out) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (rc != 0) {
            ::close(out[0]);
            throw std::runtime_error("cannot start orvex-sim");
        }
        // The first line is the device path; give the simulator five seconds to print it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        char c = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd pfd{out[0], POLLIN, 0};
            if (::poll(&pfd, 1, 100) <= 0) continue;
            if (::read(out[0], &c, 1) != 1 || c == '\n') break;
            device_ += c;
        }
        ::close(out[0]);
        if (c != '\n' || device_.empty()) {
            stop();
            throw std::runtime_error("orvex-sim printed no device path");
        }
    }
    ~SimProcess() { stop(); }
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    const std::string& device() const { return device_; }

    // Ends the simulator at once, as a pulled cable or a crash would.
    void kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

    // Stops the simulator and gives what it counted.
    std::map<std::string, double> stop() {
        // pid_ is -1 after the first call, so the destructor can call this again after a test has
        // done so without signalling a process that has been waited for.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            // With WNOHANG the result is 0 while the child still runs. Its pid or an error ends
            // the loop.
            while (::waitpid(pid_, &status, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() > deadline) {
                    ::kill(pid_, SIGKILL);
                    ::waitpid(pid_, &status, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            pid_ = -1;
        }
        std::map<std::string, double> stats;
        std::istringstream in(read_file(stats_file_));
        std::string key;
        double value = 0;
        while (in >> key >> value) stats[key] = value;
        return stats;
    }

  private:
    std::filesystem::path stats_file_;
    pid_t pid_ = -1;
    std::string device_;
};

// Runs orvex like run_program, but killed after `seconds` so no test can hang.
inline ProgramRun run_orvex(const ScratchDir& dir, const std::vector<std::string>& args,
                            const std::string& input = "", int seconds = 60) {
    write_file(dir / ".stdin", input);
    // The variables are removed so that the caller's environment can't choose a port, chip or
    // speed. A run that ignores the first signal is killed five seconds later.
    std::string command = "cd " + shell_word(dir.path().string()) +
                          " && env -u TARVIC_PORT -u TARVIC_CHIP -u TARVIC_BAUD timeout -k 5 " +
                          std::to_string(seconds) + " " + shell_word(ORVEX_BINARY);
    for (const std::string& arg : args) command += " " + shell_word(arg);
    command += " <.stdin >.stdout 2>.stderr";
    const int status = std::system(command.c_str());
    ProgramRun run;
    // system() gives a wait status, not an exit code. -1 stands for a shell that didn't exit
    // normally.
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = read_file(dir / ".stdout");
    run.err = read_file(dir / ".stderr");
    return run;
}

}  // namespace orvex::testing
