#include "cli/group.h"

#include <algorithm>

#include "cli/chain.h"
#include "cli/global_options.h"
#include "cli/help.h"
#include "cli/manifest_commands.h"
#include "cli/option_types.h"
#include "cli/records_commands.h"
#include "cli/shared_commands.h"
#include "cli/station_line.h"
#include "cli/usage_error.h"
#include "cli/write_conflicts.h"
#include "connect/efuse_interface.h"
#include "connect/registry.h"
#include "core/exit_request.h"
#include "core/fatal_error.h"
#include "core/log.h"
#include "efuse/chip_description.h"
#include "efuse/model/kova_efuses_base.h"
#include "efuse/model/open_keys.h"
#include "link/version.h"

namespace orvex::cli {
namespace {

// Shown when help is asked without naming a chip.
std::string auto_chip_note() {
    // The lookup is dereferenced without a test, so DEFAULT_CHIP must be a key that find_chip
    // knows.
    return "Chip not specified, showing commands for " + find_chip(DEFAULT_CHIP)->display_name +
           " by default. Specify the --chip option to get chip-specific help.";
}

// Shown when a virtual chip is used without naming a chip.
std::string default_virtual_chip_note() {
    return "Chip not specified, using " + find_chip(DEFAULT_CHIP)->display_name +
           " by default. Specify the --chip option to use another chip.";
}

// Added to the error when the serial port cannot be opened or the chip on it does not answer.
const char* const kPortHint = "\nPlease make sure you specified the right port with --port.";

const char* const kMigrationGuide = "docs/architecture.md, section \"Library use\"";

bool contains(const std::vector<std::string>& list, const std::string& word) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

// Keeps the old name registered, so that a line using it ends with this message and exit code 2
// instead of "No such command". Being hidden, it appears neither in the help page nor among
// completions.
CommandSpec removed_execute_scripts() {
    CommandSpec spec;
    spec.name = "execute-scripts";
    spec.help = "REMOVED: See Migration guide in documentation for details.";
    spec.hidden = true;
    spec.positionals.push_back(Positional{"scripts", "", true, false, nullptr});
    spec.options.push_back(OptionSpec{.names = {"--index"}, .dest = "index", .metavar = "TEXT"});
    spec.options.push_back(
        OptionSpec{.names = {"--configfiles"}, .dest = "configfiles", .metavar = "TEXT"});
    spec.run = [](ParsedCommand&) {
        log::error(
            std::string("REMOVED: `execute_scripts` was replaced with the public API in v5. Please "
                        "see Migration Guide in documentation for details: ") +
            kMigrationGuide);
        throw ExitRequest(2);
    };
    return spec;
}

// Whether the global options hold --quiet, for the help, which is shown without parsing them
// (they may be wrong: help is shown all the same).
bool asks_for_quiet(const std::vector<std::string>& leading) {
    std::vector<std::string> words;
    // The help words are no part of global_options, so they are taken out before the parse.
    std::copy_if(leading.begin(), leading.end(), std::back_inserter(words),
                 [](const std::string& word) { return word != "-h" && word != "--help"; });
    try {
        return parse_options(Group::global_options(), words).flag("quiet");
    } catch (const UsageError&) {
        // When the other options do not parse, a plain search for the two spellings decides, so a
        // mistake elsewhere among them does not keep the help page from showing.
        return contains(words, "-q") || contains(words, "--quiet");
    }
}

// True when a command of the line burns, or may burn: check-error repairs with --recovery.
bool may_burn(const std::vector<std::string>& command_words) {
    return std::any_of(command_words.begin(), command_words.end(), [](const std::string& word) {
        const std::string name = command_name(word);
        return contains(SUPPORTED_BURN_COMMANDS, name) || name == "check-error";
    });
}

std::string group_usage() {
    return "Usage: orvex [OPTIONS] COMMAND1 [ARGS]... [COMMAND2 [ARGS]...]...\n";
}

}  // namespace

const CommandSpec& Group::global_options() {
    return global_options_spec();
}

// These stand apart from global_options because `run` looks for them in the raw words, before any
// parse. Help must stay first: completion takes the front element as the one info option that
// every command accepts.
const std::vector<OptionSpec>& Group::info_options() {
    static const std::vector<OptionSpec> options = {{.names = {"-h", "--help"},
                                                     .dest = "help",
                                                     .is_flag = true,
                                                     .help = "Show this message and exit."},
                                                    {.names = {"--version"},
                                                     .dest = "version",
                                                     .is_flag = true,
                                                     .help = "Show the version and exit."}};
    return options;
}

Group::Group() {
    add_command(removed_execute_scripts());
}

Group::~Group() = default;

void Group::add_command(CommandSpec spec) {
    const std::string name = spec.name;
    // Registering a second command under the same name replaces the first.
    commands_[name] = std::move(spec);
}

// No set at all means that every command is wanted, as for help; an empty set would mean none.
// Registration functions ask this before they build a command.
bool Group::wants(const std::string& name) const {
    return !wanted_ || wanted_->count(name) > 0;
}

const CommandSpec* Group::find_command(const std::string& word) const {
    // The word goes through command_name here just as it does when `cli` fills wanted_, so both
    // use the same form of a name.
    const auto it = commands_.find(command_name(word));
    return it == commands_.end() ? nullptr : &it->second;
}

void Group::register_help_commands(const KovaPtr& link) {
    command_set_ = init_commands(RunOptions{.kova = link, .skip_connect = true});
    wanted_.reset();
    add_cli_commands(*this, *command_set_);
}

std::string Group::get_help(EfuseContext& ctx) {
    const bool only_removed =
        std::all_of(commands_.begin(), commands_.end(),
                    [](const auto& entry) { return contains(DEPRECATED_COMMANDS, entry.first); });
    if (only_removed) {
        std::string chip = ctx.chip;
        if (chip == "auto") {
            log::note(auto_chip_note());
            chip = DEFAULT_CHIP;
        }
        if (find_chip(chip) == nullptr) {
            throw UsageError("Invalid value for '-c' / '--chip': " +
                             chip_problem(chip_keys(), chip));
        }
        KovaPtr link = get_kova(RunOptions{.chip = chip, .skip_connect = true});
        link_ = link;
        external_link_ = false;
        register_help_commands(link);
    }

    std::vector<std::pair<std::string, std::string>> option_rows;
    for (const OptionSpec& option : global_options().options) {
        option_rows.push_back(option_row(option));
    }
    for (const OptionSpec& option : info_options()) {
        option_rows.push_back(option_row(option));
    }

    std::string text =
        group_usage() + "\n" +
        wrap_text(
            "orvex v" + version_text() + " - Utility for eFuse configuration in Velmora SoCs.", 2) +
        "\n" + format_section("Options", option_rows);
    for (const auto& [title, names] : {std::pair{"Burn commands", SUPPORTED_BURN_COMMANDS},
                                       std::pair{"Read commands", SUPPORTED_READ_COMMANDS}}) {
        std::vector<std::pair<std::string, std::string>> rows;
        for (const std::string& name : names) {
            const auto it = commands_.find(name);
            if (it != commands_.end() && !it->second.hidden) {
                rows.emplace_back(name, it->second.shown_short_help());
            }
        }
        if (!rows.empty()) {
            text += "\n" + format_section(title, rows);
        }
    }
    text += "\n" + format_section("Record store commands", {{"records", RECORDS_SHORT_HELP}});
    return text + "\n" + format_section("Exit status", exit_status_rows());
}

// How a command line reaches the chip of this run again, for the line that finishes an open key
// after a failed burn.
std::string Group::finish_command_prefix(const RunOptions& options, const KovaEfusesBase& efuses) {
    const std::string chip(efuses.chip.key);
    std::string words = "orvex --chip " + shell_quoted(chip);
    if (options.virt) {
        words += " --virt";
        if (options.virt_efuse_file)
            words += " --path-efuse-file " + shell_quoted(*options.virt_efuse_file);
    } else if (options.port) {
        words += " --port " + shell_quoted(*options.port);
        if (options.baud != KOVA_ROM_BAUD) words += " --baud " + std::to_string(options.baud);
        if (options.before != "default-reset") words += " --before " + shell_quoted(options.before);
    }
    if (options.do_not_confirm) words += " --do-not-confirm";
    return words;
}

void Group::cli(EfuseContext& ctx, const RunOptions& options) {
    log::set_quiet(options.quiet);
    log::status("orvex v" + version_text());
    const bool external = ctx.kova != nullptr;
    for (const std::string& word : ctx.used_cmds) {
        if (contains(DEPRECATED_COMMANDS, command_name(word))) {
            return;
        }
    }
    if (!options.port && !external && !ctx.is_help && !options.virt) {
        throw UsageError("Missing required argument. Please specify the --port option.");
    }

    KovaPtr link = ctx.kova;
    if (!external && options.virt && options.chip == "auto" && !ctx.is_help) {
        log::side_note(default_virtual_chip_note());
    }
    if (!external) {
        RunOptions wanted = options;
        wanted.skip_connect = ctx.is_help;
        wanted.read_only = !may_burn(ctx.used_cmds);
        try {
            link = get_kova(wanted);
        } catch (const FatalError& error) {
            // Only a serial port being opened and synchronised may be the wrong one.
            const bool opened_a_port = !options.virt && !ctx.is_help;
            if (!opened_a_port) throw;
            throw FatalError(std::string(error.what()) + kPortHint);
        }
    }
    link_ = link;
    external_link_ = external;

    if (options.chip == "auto" && ctx.is_help) {
        log::note(auto_chip_note());
    }
    if (ctx.is_help) {
        register_help_commands(link);
    } else {
        RunOptions over_link = options;
        over_link.kova = link;
        command_set_ = init_commands(over_link);
        command_set_->efuses->finish_command_prefix =
            finish_command_prefix(options, *command_set_->efuses);
        wanted_.emplace();
        for (const std::string& word : ctx.used_cmds) {
            wanted_->insert(command_name(word));
        }
        add_cli_commands(*this, *command_set_);
        const auto burn_count =
            std::count_if(ctx.used_cmds.begin(), ctx.used_cmds.end(), [](const std::string& word) {
                return contains(SUPPORTED_BURN_COMMANDS, command_name(word));
            });
        if (burn_count > 1) {
            command_set_->use_batch_mode();
            burn_batch_at_end_ = true;
        }
        ctx.efuses = command_set_->efuses.get();
    }
    ctx.debug = options.debug;
    ctx.commands = command_set_.get();
    ctx.do_not_confirm = options.do_not_confirm;
}

// Does nothing unless `cli` turned batch mode on. It is the last step of run_line, so an exception
// from a command means that this final burn is not reached.
void Group::process_result() {
    if (!burn_batch_at_end_) {
        return;
    }
    if (!command_set_->burn_all(true)) {
        throw FatalError("BURN was not done.");
    }
    log::print("Successful.");
}

// Passes on whether the link came from the caller, then drops the group's own hold on it. It also
// runs when no link was made, as after --version, and link_ is then still unset.
void Group::close_port() {
    BaseCommands::_close_port(link_, external_link_);
    link_.reset();
}

void Group::run(const std::vector<std::string>& input, KovaPtr kova) {
    EfuseContext ctx;
    ctx.kova = kova;
    ctx.is_help = asks_for_help(input);
    ctx.chip = prescan_chip(input);
    const std::vector<std::string> words = replace_deprecated_options(input);
    const SplitLine split = _split_to_groups(words);

    // --quiet and the document mode hold for this line only.
    struct QuietReset {
        ~QuietReset() {
            log::set_quiet(false);
            log::set_document_mode(false);
        }
    } quiet_reset;

    // The port is closed however the run ends.
    struct CloseStep {
        Group& group;
        ~CloseStep() { group.close_port(); }
    } close_step{*this};

    // The record store's commands need no chip: no port is opened, no virtual chip made.
    if (const auto at = records_command_at(words, global_options())) {
        const std::vector<std::string> leading(words.begin(), words.begin() + *at);
        log::set_quiet(parse_options(global_options(), leading).flag("quiet"));
        run_records_command({words.begin() + static_cast<long>(*at) + 1, words.end()});
        return;
    }

    // --version among the global options shows the version and ends the run, as help does. The
    // commands of the line would then not run: rather than skip them with exit code 0, such a
    // line is refused.
    const std::vector<std::string>& leading = split.groups.front();
    const bool asks_for_version = !asks_for_help(leading) && contains(leading, "--version");
    if (asks_for_version && !split.command_words.empty()) {
        throw UsageError("Option '--version' runs no command, so '" + split.command_words.front() +
                         "' would not run: give --version alone, or leave it out.");
    }
    // Only a line without words after the global options asks for help (or the version); a word
    // that is no command (a typo in a script) is a usage error, not a page with exit code 0.
    if (split.command_words.empty() && !asks_for_help(leading)) {
        std::vector<std::string> options;
        std::copy_if(leading.begin(), leading.end(), std::back_inserter(options),
                     [](const std::string& word) { return word != "--version"; });
        parse_options(global_options(), options);
    }
    if (asks_for_version) {
        log::print("orvex v" + version_text());
        return;
    }
    if (split.command_words.empty() || asks_for_help(split.groups.front())) {
        log::set_quiet(asks_for_quiet(split.groups.front()));
        log::print_text(get_help(ctx), "");
        return;
    }
    const WordGroups groups = repeat_read_commands(split.command_words, split.groups);
    // A manifest written to standard output is a YAML document of its own: the version line,
    // the banners and every other line of the run go to the error output.
    if (!ctx.is_help && std::any_of(groups.begin() + 1, groups.end(), exports_to_standard_output)) {
        log::set_document_mode(true);
    }
    ctx.used_cmds = split.command_words;
    for (const auto& group_words : groups) {
        ctx.args.insert(ctx.args.end(), group_words.begin(), group_words.end());
    }

    // provision on many ports: a station job, each port's board a line of its own.
    if (!ctx.is_help && kova == nullptr) {
        if (const auto code = run_station_line(groups)) {
            if (*code != 0) throw ExitRequest(*code);
            return;
        }
    }

    // A chip that goes quiet after it answered on this port (in the middle of a burn, say) was
    // on the right port: its error gets no advice about --port.
    run_line(ctx, groups);
}

void Group::run_line(EfuseContext& ctx, const WordGroups& groups) {
    cli(ctx, run_options_of(parse_options(global_options(), groups.front())));

    // Every command's words are parsed before the first command runs.
    std::vector<ParsedCommand> parsed;
    for (std::size_t i = 1; i < groups.size(); ++i) {
        const CommandSpec* spec = find_command(groups[i].front());
        if (spec == nullptr) {
            throw UsageError("No such command '" + groups[i].front() + "'.");
        }
        const std::vector<std::string> rest(groups[i].begin() + 1, groups[i].end());
        if (asks_for_help(rest)) {
            log::print_text(command_help(*spec), "");
            return;
        }
        parsed.push_back(parse_command(*spec, rest, &ctx));
    }
    refuse_commands_writing_same_bits(parsed, {groups.begin() + 1, groups.end()});
    for (ParsedCommand& command : parsed) {
        log::status("");
        log::status("=== Run \"" + command.spec->name + "\" command ===");
        command.spec->run(command);
    }
    process_result();
}

}  // namespace orvex::cli
