#pragma once

#include <functional>
#include <string>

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

// Where a command may read its MANIFEST from.
enum class ManifestSource { file, file_or_standard_input };
// The MANIFEST argument, kept in the parsed values: a readable file, or '-' for standard input
// where `source` allows it; `also` is a command's own check of the word.
cli::Positional manifest_argument(
    ManifestSource source,
    std::function<void(const std::string& word, const cli::ParsedCommand& parsed)> also = {});
// --format text|json, of a command that prints a table or JSON.
cli::OptionSpec text_or_json_format();

}  // namespace orvex
