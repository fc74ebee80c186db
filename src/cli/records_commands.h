#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"

// `orvex records ...`: the record store's commands. They need no chip: no port is opened and no
// virtual chip is made.
namespace orvex::cli {

// Where the word `records` stands in a line when it is the line's command (after the global
// options); nothing for any other line.
std::optional<std::size_t> records_command_at(const std::vector<std::string>& words,
                                              const CommandSpec& global_options);

// `--records STORE` (or ORVEX_RECORDS), and its value (UsageError when neither names a store).
OptionSpec records_store_option();
std::string records_store_location(const ParsedCommand& parsed);

// The record store's commands, each named "records ..." in full.
const std::vector<CommandSpec>& records_commands();

// The command the words after `records` name, and how many words its name takes.
struct RecordsCommand {
    const CommandSpec* spec = nullptr;
    std::size_t words = 0;
};
RecordsCommand find_records_command(const std::vector<std::string>& words);

// Runs `records` with the words after it.
void run_records_command(const std::vector<std::string>& words);

// The row of `records` in the program's help.
inline constexpr const char* RECORDS_SHORT_HELP =
    "The record store: pools of per-board values and the records of every board (no chip).";

}  // namespace orvex::cli
