/*
 * Describes the provision command as data and ties it to the provisioning run. The spec holds the
 * help, the manifest argument and the options; its run function later turns the parsed line into
 * one call of provision::provision. The store option and the check that a store is named are
 * shared with the records commands, so both read the location in the same way. Nothing here
 * touches a board or the store: building the spec only prepares text and a callback.
 */
#include "cli/provision_command.h"

#include <filesystem>

#include "cli/chain.h"
#include "cli/command.h"
#include "cli/group.h"
#include "cli/records_commands.h"
#include "cli/shared_options.h"
#include "provision/provision_run.h"

namespace orvex {
namespace {

using cli::CommandSpec;
using cli::OptionSpec;
using cli::ParsedCommand;

CommandSpec provision_command(BaseCommands& commands) {
    CommandSpec spec{
        .name = "provision",
        .help =
            "Provision one board with a product's manifest: read the board's identity, take "
            "its own values from the record store's pools (a board seen before keeps its "
            "values), record the attempt, apply the manifest as apply-config does (every "
            "check first, one table, one confirmation, burn, read-back) and record how it "
            "ended. Nothing is burned unless the store is reachable and the attempt's first "
            "record is written. A board that already holds everything is recorded as "
            "unchanged; a board whose run was cut is finished with its own values.",
        .short_help = "Burn a manifest with per-board values and record the board."};
    spec.positionals.push_back(manifest_argument(ManifestSource::file));
    spec.options.push_back(cli::records_store_option());
    spec.options.push_back({.names = {"--station"},
                            .dest = "station",
                            .help = "The station named in the record (default: the host name).",
                            .metavar = "NAME"});
    spec.options.push_back({.names = {"--operator"},
                            .dest = "operator",
                            .help = "The operator named in the record (default: the user).",
                            .metavar = "NAME"});
    // A station job's options: a line with one of them, or with more than one --port, runs as
    // a station (cli/station_line.cpp) and never reaches this command's own run.
    spec.options.push_back({.names = {"--continuous"},
                            .dest = "continuous",
                            .is_flag = true,
                            .help = "Station: after each board, wait on its port for the next "
                                    "board (a new identity) until the job is stopped."});
    spec.options.push_back({.names = {"--max-boards"},
                            .dest = "max_boards",
                            .help = "Station: end the job after this many boards.",
                            .metavar = "N"});
    spec.options.push_back({.names = {"--events"},
                            .dest = "events",
                            .help = "Station: write the job's events as JSON Lines to FILE, or to "
                                    "standard output for '-' (the live view then goes to the "
                                    "error output); see docs/events.md.",
                            .metavar = "FILE"});
    // The callback holds a reference to commands, so that object must outlive the spec and the
    // group it is added to. The store location is worked out while the arguments are built, so a
    // line without a store ends in a UsageError before provisioning starts. A station or operator
    // that was not given is passed on as an empty string; the defaults named in the help are not
    // filled in here.
    spec.run = [&commands](ParsedCommand& parsed) {
        provision::provision(commands, parsed.values.manifest,
                             {.store = cli::records_store_location(parsed),
                              .station = parsed.option("station").value_or(""),
                              .operator_name = parsed.option("operator").value_or("")});
    };
    return spec;
}

}  // namespace

void add_provision_command(cli::Group& group, BaseCommands& commands) {
    // The spec is built only when the group wants this command, so a line for another command does
    // not pay for it.
    if (group.wants("provision")) group.add_command(provision_command(commands));
}

}  // namespace orvex
