#pragma once

#include "cli/command.h"

// Options that several commands share.
namespace orvex {

// --force-write-always: while the line is parsed, stores the flag in the eFuse set.
void add_force_write_always(cli::CommandSpec& spec);
// --show-sensitive-info: on when given, with --debug, or once an earlier command turned it on;
// the value is kept in the run's context and handed to the command as "show_sensitive_info".
void add_show_sensitive_info_option(cli::CommandSpec& spec);
// --no-write-protect and --no-read-protect of the key burning commands.
void protect_options(cli::CommandSpec& spec);

}  // namespace orvex
