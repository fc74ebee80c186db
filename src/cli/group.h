#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/context.h"
#include "link/chip_link.h"
#include "ops/base_commands.h"
#include "orvex/run_options.h"

namespace orvex {
class KovaEfusesBase;
}

namespace orvex::cli {

// The top-level command group: global options, then chained commands. One object runs one line.
class Group {
  public:
    Group();
    ~Group();
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;

    // Registers a command; a command of the same name is replaced.
    void add_command(CommandSpec spec);
    // Whether registering the named command is worth building it: a run registers only the
    // commands its line names (building every command's help and tables costs a start-up more
    // than parsing the line); help, completion and the manual register them all.
    bool wants(const std::string& name) const;
    // Registers the command `make` builds, when the run wants it.
    template <typename Make>
    void add_command_if_wanted(const std::string& name, const Make& make) {
        if (wants(name)) add_command(make());
    }
    // The command a word names ("_" read as "-"), or nullptr.
    const CommandSpec* find_command(const std::string& word) const;

    // Runs one command line. Ends by returning normally (also after help or the version, with no
    // exception: a process's first throw costs about what printing the version does), or by
    // ExitRequest, UsageError or FatalError. `kova` is a caller's connected link, never closed
    // here.
    void run(const std::vector<std::string>& words, KovaPtr kova);

    // The group's help; registers the commands of the pre-scanned chip first when none are yet.
    std::string get_help(EfuseContext& ctx);

    static const CommandSpec& global_options();
    // The options that only show something and end the run: help and version.
    static const std::vector<OptionSpec>& info_options();

  private:
    // Runs once after the global options are parsed, before any command's words are parsed.
    void cli(EfuseContext& ctx, const RunOptions& options);
    static std::string finish_command_prefix(const RunOptions& options,
                                             const KovaEfusesBase& efuses);
    // The line after its words are grouped: the group callback, then the commands in order.
    void run_line(EfuseContext& ctx, const std::vector<std::vector<std::string>>& groups);
    void process_result();
    void close_port();
    // Registers a chip's commands for help, from a command set that reads nothing.
    void register_help_commands(const KovaPtr& link);

    std::map<std::string, CommandSpec> commands_;
    // The command names of the line, when only they are registered; empty: every command.
    std::optional<std::set<std::string>> wanted_;
    std::unique_ptr<BaseCommands> command_set_;
    KovaPtr link_;
    bool external_link_ = false;
    bool burn_batch_at_end_ = false;
};

}  // namespace orvex::cli
