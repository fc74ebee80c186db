#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ops/write_claims.h"
#include "orvex/efuse_value.h"

// The description of one command of the command line: its positional parameters, its options,
// its help texts and the action that runs it. Commands are registered on the group by the chip's
// command set; the chained command line parses each command's words against this description.
namespace orvex::cli {

struct EfuseContext;
struct ParsedCommand;

// A list of names that several parameters offer alike (a chip's field names are hundreds of
// strings): shared, not copied.
using NameList = std::shared_ptr<const std::vector<std::string>>;
NameList name_list(std::vector<std::string> names);

// What shell completion offers for one word: names, names that depend on the word before it (a
// field's named values after the field's name), or the names of files.
struct WordCompletion {
    NameList names{};  // none when null
    bool files = false;
    std::function<std::vector<std::string>(const std::string& previous_word)> names_after{};
};

struct Positional {
    std::string name{};     // parameter name, e.g. "bit_number"
    std::string metavar{};  // how usage shows it; empty: derived from the name
    bool variadic = false;
    bool required = true;
    // Turns the parameter's words into its value while the line is parsed, before any command
    // runs; throws UsageError for a bad value.
    std::function<void(const std::vector<std::string>& words, ParsedCommand& parsed)> convert{};
    // What completion offers for the parameter's words, in turn (a variadic parameter's words
    // cycle through it: name, value, name, ...); empty: nothing.
    std::vector<WordCompletion> completion{};
};

struct OptionSpec {
    std::vector<std::string> names{};  // e.g. {"-o", "--offset"}
    std::string dest{};                // key of the value in ParsedCommand
    bool is_flag = false;
    std::string negation{};  // for a paired flag, the form that switches it off ("--no-postpone")
    std::string help{};
    std::string metavar{};  // value placeholder in the help, e.g. "INTEGER"
    std::optional<std::string> default_value{};
    bool show_default = false;
    std::string envvar{};
    std::vector<std::string> choices{};
    // Returns an error text for a bad value, empty when it is fine.
    std::function<std::string(const std::string& value)> check{};
    // Runs while the line is parsed, whether or not the option was given.
    std::function<void(ParsedCommand& parsed)> callback{};
    // The value is a path (completion offers file names).
    bool takes_path = false;
};

struct CommandSpec {
    std::string name{};
    std::string help{};
    std::string short_help{};  // empty: the first sentence of the help
    bool hidden = false;
    std::vector<Positional> positionals{};
    std::vector<OptionSpec> options{};
    std::function<void(ParsedCommand& parsed)> run{};
    // The bits a burn command would write, from its parsed words; none when absent. Two commands
    // of a line that would write some of the same bits are refused before either runs.
    std::function<std::vector<WriteClaim>(const ParsedCommand& parsed)> claims{};

    // What the command list of the group shows.
    std::string shown_short_help() const;
};

// burn-key's groups of block, key file and (on chips with purposes) purpose, in order.
struct KeyGroups {
    std::vector<std::string> blocks{};
    std::vector<std::string> keyfiles{};
    std::vector<std::string> purposes{};
};

// What the conversions of a command's parameters and options made of its words, each converted
// once while the line is parsed; the command's action and claims read them as they are. A
// command fills only its own members.
struct CommandValues {
    EfuseNameValuePairs name_value_pairs{};  // burn-efuse, checked by the field's value checker
    std::vector<std::string> blocks{};       // burn-block-data
    std::vector<std::string> datafiles{};    // burn-block-data, readable files
    long long offset = 0;                    // burn-block-data's --offset
    std::vector<long long> bit_numbers{};    // burn-bit
    Bytes mac{};                             // burn-custom-mac
    KeyGroups key_groups{};                  // burn-key, burn-key-digest
    std::string keyfile{};                   // burn-key-digest's one key file
    std::string manifest{};                  // apply-config
    std::string voltage{};                   // set-flash-voltage
};

// One command of the line after its words were parsed.
struct ParsedCommand {
    const CommandSpec* spec = nullptr;
    EfuseContext* ctx = nullptr;
    // The words each positional parameter received; a parameter without words is absent.
    std::map<std::string, std::vector<std::string>> positionals{};
    // Option values as text (defaults included); flags as "true" / "false".
    std::map<std::string, std::string> options{};
    // Values made by the parameters' and options' conversions.
    CommandValues values{};

    bool flag(const std::string& dest) const;
    std::optional<std::string> option(const std::string& dest) const;
    std::vector<std::string> words(const std::string& name) const;
};

// Integer options and parameters, all read by the value checker's one integer parser: decimal
// digits are decimal whatever their leading zeros, and "0x", "0o" and "0b" mark other bases.
// check_integer gives the problem with a text (empty when it is a 64-bit integer); integer_value
// converts a text that passed it.
std::string check_integer(const std::string& value);
long long integer_value(const std::string& value);
// A baud rate: a positive integer that fits an int.
std::string check_baud_rate(const std::string& value);
// A time in seconds, whole or decimal (thousandths at most), above 0 and at most a day.
std::string check_seconds(const std::string& value);
std::optional<std::chrono::milliseconds> seconds_of(const std::string& value);
// A path that may be created or overwritten: not a directory, in a writable directory.
std::string check_writable_file(const std::string& value);
// An existing file that can be opened for reading.
std::string check_readable_file(const std::string& value);

}  // namespace orvex::cli
