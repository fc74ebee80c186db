#include "cli/entry.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

#include "cli/argument_files.h"
#include "cli/completion.h"
#include "cli/group.h"
#include "cli/man_page.h"
#include "cli/usage_error.h"
#include "core/log.h"
#include "core/run_state.h"
#include "efuse/controller/burn_ended_connection.h"
#include "efuse/custom_table/table_errors.h"
#include "efuse/emulator/efuse_file_lock.h"
#include "efuse/model/kova_efuses_base.h"
#include "link/version.h"
#include "orvex/orvex.h"

namespace orvex {
namespace {

std::optional<std::vector<std::string>> g_process_arguments;

// The process's own arguments without the program name.
std::vector<std::string> process_arguments() {
    if (g_process_arguments) {
        return *g_process_arguments;
    }
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> words;
    std::string word;
    while (std::getline(cmdline, word, '\0')) {
        words.push_back(word);
    }
    if (!words.empty()) {
        words.erase(words.begin());
    }
    return words;
}

void report_usage_error(const UsageError& error) {
    log::error(
        "Usage: orvex [OPTIONS] COMMAND1 [ARGS]... [COMMAND2 [ARGS]...]...\n"
        "Try 'orvex -h' for help.\n\n"
        "Error: " +
        std::string(error.what()));
}

// The modes the build and the completion scripts use, not meant for people:
//   --_generate bash|zsh|man   prints a completion script or the manual page
//   --_complete WORDS...       prints what fits the last word (see complete_line)
// Returns the exit code, or nothing when the line is an ordinary one.
std::optional<int> run_hidden_mode(const std::vector<std::string>& words) {
    if (words.empty() || (words.front() != "--_complete" && words.front() != "--_generate")) {
        return std::nullopt;
    }
    // What the program would log while it registers a chip's commands is not part of the answer.
    static std::ostream discard(nullptr);
    log::set_output(&discard);
    log::set_error_output(&discard);
    if (words.front() == "--_complete") {
        try {
            for (const std::string& line :
                 cli::complete_line(std::vector<std::string>(words.begin() + 1, words.end()))) {
                std::fwrite(line.data(), 1, line.size(), stdout);
                std::fputc('\n', stdout);
            }
        } catch (const std::exception&) {
            // Completion offers nothing rather than an error in the middle of a typed line.
        }
        return 0;
    }
    if (words.front() == "--_generate" && words.size() == 2) {
        const std::string& what = words[1];
        try {
            const std::string text = what == "bash"  ? cli::bash_completion_script()
                                     : what == "zsh" ? cli::zsh_completion_script()
                                     : what == "man" ? cli::man_page()
                                                     : std::string();
            if (text.empty()) return 2;
            std::fwrite(text.data(), 1, text.size(), stdout);
            return 0;
        } catch (const std::exception& error) {
            std::fprintf(stderr, "orvex --_generate %s: %s\n", what.c_str(), error.what());
            return 2;
        }
    }
    return std::nullopt;
}

void write_error(std::string_view text) {
    const ssize_t written = write(STDERR_FILENO, text.data(), text.size());
    (void)written;
}

// A burn holds interrupts back and answers them itself (BurnInterrupted); one that comes at
// another moment ends the run here with the code of that moment.
extern "C" void on_interrupt(int) {
    write_error("KeyboardInterrupt: Run cancelled by user.\n");
    const int code = run_state::failure_exit_code();
    if (code == exit_code::not_confirmed) {
        write_error("Nothing was burned: the burn was not confirmed.\n");
    } else if (code == exit_code::partly_burned) {
        write_error(
            "The interrupt came after the burn of this run had ended (see its report "
            "above); the rest of the run was not done.\n");
    }
    EfuseFileLock::release_all_before_exit();
    _exit(code);
}

void report_fatal_error(const std::string& text) {
    log::error("\nA fatal error occurred: " + text);
}

}  // namespace

void main(const std::vector<std::string>& argv, KovaPtr kova) {
    run_state::begin_run();
    std::vector<std::string> words = argv.empty() ? process_arguments() : argv;
    try {
        words = expand_file_arguments(words);
        cli::Group group;
        group.run(words, std::move(kova));
    } catch (const ExitRequest& exit) {
        if (exit.code() == 0) {
            return;
        }
        throw;
    } catch (const DryRunEnded&) {
        // A dry run reached the burn: nothing was burned, as asked; the reason is shown.
        return;
    } catch (const BurnAborted&) {
        // The user declined the burn: nothing was burned; "Aborting." is shown.
        throw ExitRequest(exit_code::not_confirmed);
    } catch (const BurnInterrupted& interrupted) {
        // An interrupt came during the burn; its outcome is shown and ends the run.
        if (interrupted.status == exit_code::done) return;
        throw ExitRequest(interrupted.status);
    } catch (const BurnFailed&) {
        throw;
    } catch (const FatalError& error) {
        // After burning began the chip may hold part of the burn: the caller must know.
        if (run_state::burn_began()) throw BurnFailed(error.what());
        throw;
    } catch (const BurnEndedConnection& ended) {
        // The burn itself cut the link (download mode switched off); the run ends as it says.
        if (ended.status == 0) {
            return;
        }
        throw ExitRequest(ended.status);
    } catch (const UsageError& error) {
        report_usage_error(error);
        throw ExitRequest(2);
    }
}

int _main(int argc, char** argv) {
    check_deprecated_script_name(argc > 0 ? argv[0] : "");
    g_process_arguments = std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
    if (const auto code = run_hidden_mode(*g_process_arguments)) return *code;
    std::signal(SIGINT, on_interrupt);
    // Past a file-size limit a write fails with EFBIG and is reported like a full disk, instead
    // of the signal ending the run without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    return exit_code_of(*g_process_arguments);
}

int exit_code_of(const std::vector<std::string>& words) {
    try {
        main(words);
        return 0;
    } catch (const ExitRequest& exit) {
        return exit.code();
    } catch (const BurnFailed& error) {
        report_fatal_error(error.what());
        return exit_code::partly_burned;
    } catch (const FatalError& error) {
        report_fatal_error(error.what());
        return run_state::failure_exit_code();
    } catch (const InputError& error) {
        // A fault in the user's custom eFuse table ends the run like a fatal error.
        report_fatal_error(error.what());
        return run_state::failure_exit_code();
    } catch (const EfuseNotFound& error) {
        // A field the program looks up is missing from the definition file: a fault of that file.
        report_fatal_error(error.what());
        return run_state::failure_exit_code();
    } catch (const std::exception& error) {
        report_fatal_error(std::string("internal error: ") + error.what());
        return run_state::failure_exit_code();
    }
}

}  // namespace orvex
