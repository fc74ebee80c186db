#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cli/command.h"

// Help text layout: usage line, description, then aligned two-column sections, at most 120
// columns wide.
namespace orvex::cli {

inline constexpr std::size_t HELP_WIDTH = 120;

// The text wrapped to `width` columns, each line indented by `indent` blanks; paragraphs
// (separated by an empty line) and line breaks of the text are kept.
std::string wrap_text(const std::string& text, std::size_t indent, std::size_t width = HELP_WIDTH);

// A titled section of (term, description) rows, descriptions aligned in one column.
std::string format_section(const std::string& title,
                           const std::vector<std::pair<std::string, std::string>>& rows);

// The help row of an option: its names with the value placeholder, and its help with the
// default and environment variable.
std::pair<std::string, std::string> option_row(const OptionSpec& option);

// How a positional parameter shows in the usage line.
std::string positional_metavar(const Positional& param);

// The exit codes of a run, (code, meaning), for the help.
const std::vector<std::pair<std::string, std::string>>& exit_status_rows();

// The full help of one command ("orvex <name> ...").
std::string command_help(const CommandSpec& spec);

}  // namespace orvex::cli
