#pragma once

#include "cli/command.h"
#include "orvex/run_options.h"

// The global options of the command line (before the first command), one table: each row is the
// option as the parser, the help and the manual see it, and the member of RunOptions it sets.
namespace orvex::cli {

// The options as a command of their own, for parsing, help, completion and the manual.
const CommandSpec& global_options_spec();

// The run's options from the parsed global options (defaults included).
RunOptions run_options_of(const ParsedCommand& parsed);

}  // namespace orvex::cli
