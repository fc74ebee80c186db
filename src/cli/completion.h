#pragma once

#include <string>
#include <vector>

// Shell completion. The program answers what fits at a word of a command line from the same
// command tables the parser reads (the chip's commands, their options, choices, field, block and
// key purpose names), so the bash and zsh scripts only ask it and cannot drift from it.
namespace orvex::cli {

// What fits the last of `words` (the line after the program name; the last word is the one
// being completed, possibly empty), as lines "name" or "name<TAB>description", and a line
// "@files" when a file name fits. Only names that begin with the last word are given.
std::vector<std::string> complete_line(const std::vector<std::string>& words);

// The completion scripts: they call `<program> --_complete <words...>` for every completion.
std::string bash_completion_script();
std::string zsh_completion_script();

}  // namespace orvex::cli
