#pragma once

#include <map>
#include <string>
#include <vector>

#include "cli/command.h"

// The chained command line: one line holds global options and then any number of commands, each
// with its own values and options ("--port P burn-efuse A 1 B 2 burn-bit BLOCK3 0 1 summary").
namespace orvex::cli {

using WordGroups = std::vector<std::vector<std::string>>;

// The command name of a word: every "_" read as "-".
std::string command_name(const std::string& word);
// True when the word, read as a command name, is a known command (read, burn or removed).
bool is_command_word(const std::string& word);
// True when any word asks for help ("-h" or "--help").
bool asks_for_help(const std::vector<std::string>& words);

// The chip named by the first "--chip" word (else the first "-c" word), or "auto". Only the
// separate-word form is seen.
std::string prescan_chip(const std::vector<std::string>& words);

// Deprecated option forms and their current forms.
extern const std::map<std::string, std::string> DEPRECATED_OPTIONS;
// The words with every deprecated option form (also "--old=value") replaced by its current form.
std::vector<std::string> replace_deprecated_options(const std::vector<std::string>& words);

struct SplitLine {
    WordGroups groups;                       // the leading group (global options) first
    std::vector<std::string> command_words;  // as typed
};
// One group per command word, holding every word up to the next command word.
SplitLine _split_to_groups(const std::vector<std::string>& words);

// When the line holds both burn and read commands (tested on the words as typed), every read
// command group is appended once more, so reads after burns show the new values.
WordGroups repeat_read_commands(const std::vector<std::string>& command_words,
                                const WordGroups& groups);

// Parses the words of one command group (the words after the command name). Options may stand
// among the values; "--" makes every later word a value. Fixed positional parameters take one
// value each and a variadic one takes the values left over. Conversions and option callbacks run
// here. Throws UsageError.
ParsedCommand parse_command(const CommandSpec& spec, const std::vector<std::string>& words,
                            EfuseContext* ctx);

// Parses option-only words (the global options); a word that is no option is reported as an
// unknown command.
ParsedCommand parse_options(const CommandSpec& spec, const std::vector<std::string>& words);

}  // namespace orvex::cli
