#include "cli/chain.h"

#include <CLI/CLI.hpp>
#include <algorithm>

#include "cli/option_types.h"
#include "cli/usage_error.h"
#include "connect/registry.h"
#include "core/closest_names.h"

namespace orvex::cli {
namespace {

bool contains(const std::vector<std::string>& list, const std::string& word) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

std::string join(const std::vector<std::string>& words, const std::string& separator) {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        text += (i == 0 ? "" : separator) + words[i];
    }
    return text;
}

// Parses the words with the command's options through CLI11; every word that is no option (and
// every word after "--") is collected as a positional value, in order.
ParsedCommand parse_words(const CommandSpec& spec, const std::vector<std::string>& words,
                          std::vector<std::string>& positional_words) {
    CLI::App app{"", spec.name};
    app.set_help_flag();
    app.allow_extras(false);

    std::map<std::string, std::string> texts;
    std::map<std::string, bool> flags;
    std::map<std::string, CLI::Option*> added;
    for (const OptionSpec& spec_option : spec.options) {
        std::string names = join(spec_option.names, ",");
        if (spec_option.is_flag) {
            if (!spec_option.negation.empty()) {
                names += ",!" + spec_option.negation;
            }
            bool& value = flags[spec_option.dest];
            value = spec_option.default_value == "true";
            app.add_flag(names, value, spec_option.help);
            continue;
        }
        std::string& value = texts[spec_option.dest];
        CLI::Option* option = app.add_option(names, value, spec_option.help);
        added[spec_option.dest] = option;
        option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
        if (!spec_option.envvar.empty()) {
            option->envname(spec_option.envvar);
        }
        if (!spec_option.choices.empty()) {
            const std::vector<std::string>& choices = spec_option.choices;
            option->check(CLI::Validator(
                [&choices](std::string& text) { return choice_problem(choices, text); },
                choices_text(choices)));
        }
        if (spec_option.check) {
            const auto check = spec_option.check;
            option->check(CLI::Validator([check](std::string& text) { return check(text); }, ""));
        }
    }
    app.add_option("values", positional_words);

    std::vector<std::string> reversed(words.rbegin(), words.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& error) {
        throw UsageError(error.what());
    }

    ParsedCommand parsed;
    parsed.spec = &spec;
    for (const OptionSpec& spec_option : spec.options) {
        if (spec_option.is_flag) {
            parsed.options[spec_option.dest] = flags[spec_option.dest] ? "true" : "false";
        } else if (added[spec_option.dest]->count() > 0 || !texts[spec_option.dest].empty()) {
            parsed.options[spec_option.dest] = texts[spec_option.dest];
        } else if (spec_option.default_value) {
            parsed.options[spec_option.dest] = *spec_option.default_value;
        }
    }
    return parsed;
}

// Runs in the order of the spec, for options left out as well. A callback may change the parsed
// values, and later callbacks see the change.
void run_option_callbacks(const CommandSpec& spec, ParsedCommand& parsed) {
    for (const OptionSpec& spec_option : spec.options) {
        if (spec_option.callback) {
            spec_option.callback(parsed);
        }
    }
}

}  // namespace

std::string command_name(const std::string& word) {
    std::string name = word;
    std::replace(name.begin(), name.end(), '_', '-');
    return name;
}

bool is_command_word(const std::string& word) {
    return contains(SUPPORTED_COMMANDS, command_name(word));
}

bool asks_for_help(const std::vector<std::string>& words) {
    return contains(words, "-h") || contains(words, "--help");
}

std::string prescan_chip(const std::vector<std::string>& words) {
    for (const char* flag : {"--chip", "-c"}) {
        const auto it = std::find(words.begin(), words.end(), flag);
        if (it != words.end()) {
            // A flag that ends the line has no value and gives "auto" at once: for "-c X --chip"
            // the "-c" is not consulted.
            return std::next(it) != words.end() ? *std::next(it) : "auto";
        }
    }
    return "auto";
}

const std::map<std::string, std::string> DEPRECATED_OPTIONS = {{"--file_name", "--file-name"}};

std::vector<std::string> replace_deprecated_options(const std::vector<std::string>& words) {
    std::vector<std::string> replaced;
    for (const std::string& word : words) {
        // Only the part before the first '=' is looked up and the rest is put back unchanged:
        // "--file_name=a=b" becomes "--file-name=a=b". Without an '=' the whole word is looked up
        // and nothing is left to add.
        const std::string option = word.substr(0, word.find('='));
        const auto it = DEPRECATED_OPTIONS.find(option);
        replaced.push_back(
            it == DEPRECATED_OPTIONS.end() ? word : it->second + word.substr(option.size()));
    }
    return replaced;
}

SplitLine _split_to_groups(const std::vector<std::string>& words) {
    SplitLine split;
    // The leading group exists even when the line starts with a command, so there is always one
    // group more than command words, and command word i opens group i + 1. The command word is
    // itself the first word of its group.
    split.groups.emplace_back();
    for (const std::string& word : words) {
        if (is_command_word(word)) {
            split.groups.emplace_back();
            split.command_words.push_back(word);
        }
        split.groups.back().push_back(word);
    }
    return split;
}

WordGroups repeat_read_commands(const std::vector<std::string>& command_words,
                                const WordGroups& groups) {
    const auto any_in = [&command_words](const std::vector<std::string>& list) {
        return std::any_of(command_words.begin(), command_words.end(),
                           [&list](const std::string& word) { return contains(list, word); });
    };
    if (!any_in(SUPPORTED_BURN_COMMANDS) || !any_in(SUPPORTED_READ_COMMANDS)) {
        return groups;
    }
    WordGroups repeated = groups;
    // Starts at 1 to skip the global options, and walks the original groups so that appended ones
    // are not repeated again. With groups global, read, burn the result is global, read, burn,
    // read.
    for (std::size_t i = 1; i < groups.size(); ++i) {
        if (!groups[i].empty() && contains(SUPPORTED_READ_COMMANDS, groups[i][0])) {
            repeated.push_back(groups[i]);
        }
    }
    return repeated;
}

ParsedCommand parse_command(const CommandSpec& spec, const std::vector<std::string>& words,
                            EfuseContext* ctx) {
    std::vector<std::string> values;
    ParsedCommand parsed = parse_words(spec, words, values);
    parsed.ctx = ctx;

    // Fixed parameters take one value each; a variadic one takes what is left over.
    std::size_t fixed = 0;
    // Counting the fixed parameters first lets a variadic one stand before them: it takes only
    // what they do not need.
    bool has_variadic = false;
    for (const Positional& param : spec.positionals) {
        param.variadic ? (void)(has_variadic = true) : (void)++fixed;
    }
    if (!has_variadic && values.size() > fixed) {
        std::vector<std::string> extra(values.begin() + static_cast<long>(fixed), values.end());
        throw UsageError("Got unexpected extra argument" +
                         std::string(extra.size() > 1 ? "s" : "") + " (" + join(extra, " ") +
                         ") for command `" + spec.name + "`.");
    }
    // With one fixed and one variadic parameter, the values A 1 2 leave 3 - 1 = 2 words for the
    // variadic one. Too few values give 0, never a wrapped-around unsigned difference.
    const std::size_t variadic_count = values.size() > fixed ? values.size() - fixed : 0;
    std::size_t next = 0;
    for (const Positional& param : spec.positionals) {
        const std::size_t count = param.variadic ? variadic_count : 1;
        // A count of 0 is a variadic parameter with nothing left over. An optional parameter
        // without words is not entered in the map, and next stays put for the following one.
        if (next + count > values.size() || count == 0) {
            if (param.required) {
                throw UsageError("Command `" + spec.name + "` requires the `" + param.name +
                                 "` argument.");
            }
            continue;
        }
        parsed.positionals[param.name] =
            std::vector<std::string>(values.begin() + static_cast<long>(next),
                                     values.begin() + static_cast<long>(next + count));
        next += count;
    }

    // Callbacks come before conversions, so a conversion can rely on option values the callbacks
    // have already adjusted. Conversions follow the order of the parameters and skip those that
    // received no words.
    run_option_callbacks(spec, parsed);
    for (const Positional& param : spec.positionals) {
        const auto it = parsed.positionals.find(param.name);
        if (param.convert && it != parsed.positionals.end()) {
            param.convert(it->second, parsed);
        }
    }
    return parsed;
}

ParsedCommand parse_options(const CommandSpec& spec, const std::vector<std::string>& words) {
    std::vector<std::string> values;
    ParsedCommand parsed = parse_words(spec, words, values);
    // Global options take no positional values, so the first stray word is reported as a mistyped
    // command, with a suggestion if one is found. This happens before the callbacks, which
    // therefore do not run on such a line.
    if (!values.empty()) {
        std::vector<std::string> commands = SUPPORTED_READ_COMMANDS;
        commands.insert(commands.end(), SUPPORTED_BURN_COMMANDS.begin(),
                        SUPPORTED_BURN_COMMANDS.end());
        const std::string hint = did_you_mean(values.front(), commands);
        throw UsageError("No such command '" + values.front() + "'." +
                         (hint.empty() ? "" : "\n" + hint));
    }
    run_option_callbacks(spec, parsed);
    return parsed;
}

}  // namespace orvex::cli
