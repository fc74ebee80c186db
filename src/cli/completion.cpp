/*
 * Works out what may stand at the last word of a command line, and holds the shell scripts that
 * ask for it. complete_line takes the last word off as a prefix and hands a records line to
 * complete_records. For other lines it builds the chip's command tables and walks the finished
 * words of the last command to learn whether an option's value, an option or a positional word
 * comes next. An Offer then gathers the candidates that begin with the prefix. The scripts send
 * the typed words back to the program and turn its lines into shell candidates, so the line format
 * must stay the same on both sides.
 */
#include "cli/completion.h"

#include <algorithm>
#include <memory>

#include "cli/chain.h"
#include "cli/group.h"
#include "cli/records_commands.h"
#include "cli/shared_commands.h"
#include "connect/efuse_interface.h"
#include "connect/registry.h"

namespace orvex::cli {
namespace {

// Both shell scripts compare a line with this exact text, so a change here has to be made in them
// too.
const char* const FILES_LINE = "@files";

// Ends before the first period or newline, which also keeps the description on one line, as the
// answer format needs: "Chip type. Default: auto" gives "Chip type".
std::string first_sentence(const std::string& help) {
    const std::size_t end = help.find_first_of(".\n");
    return end == std::string::npos ? help : help.substr(0, end);
}

// Matches whole names only, including the negated form of a paired flag. The result points into
// the given vector, which must outlive it and not grow meanwhile.
const OptionSpec* find_option(const std::vector<OptionSpec>& options, const std::string& word) {
    for (const OptionSpec& option : options) {
        for (const std::string& name : option.names) {
            if (word == name) return &option;
        }
        if (!option.negation.empty() && word == option.negation) return &option;
    }
    return nullptr;
}

// The chip the line names: besides the separate word the command line reads, the "--chip=KEY"
// form, so that its fields are offered all the same.
std::string chosen_chip(const std::vector<std::string>& words) {
    // "auto" comes back also when no separate chip word was found, so only then is the joined form
    // looked for; 7 is the length of "--chip=".
    const std::string chip = prescan_chip(words);
    if (chip != "auto") return chip;
    for (const std::string& word : words) {
        if (word.rfind("--chip=", 0) == 0) return word.substr(7);
    }
    return chip;
}

// The chip's commands as the command line registers them, made from its definitions alone.
struct ChipCommands {
    Group group;
    std::unique_ptr<BaseCommands> commands;

    explicit ChipCommands(std::string chip) {
        // With no chip named, the default chip's tables stand in, so commands can be offered
        // before a chip is chosen.
        if (chip == "auto") chip = DEFAULT_CHIP;
        // An unknown chip leaves the group without chip commands and the pointer null, instead of
        // failing in the middle of a typed line.
        if (find_chip(chip) == nullptr) return;
        // Both steps skip connecting, since completion must answer without a device attached.
        KovaPtr link = get_kova(RunOptions{.chip = chip, .skip_connect = true});
        commands = init_commands(RunOptions{.kova = link, .skip_connect = true});
        add_cli_commands(group, *commands);
    }
};

// Collects the answer for one word being completed. Names pass the prefix test in name(), while
// the file marker is added untested because the shell matches file names itself. Lines keep the
// order in which they were offered, and duplicates are not removed here.
class Offer {
  public:
    explicit Offer(std::string prefix) : prefix_(std::move(prefix)) {}

    // An empty prefix lets everything through; with "bu", "burn-bit" stays and "summary" is
    // dropped. The tab is where the scripts split the name from its description.
    void name(const std::string& name, const std::string& description = "") {
        if (name.rfind(prefix_, 0) != 0) return;
        lines_.push_back(description.empty() ? name : name + "\t" + description);
    }
    // The sources add up: fixed names, names that depend on the word before, and files may all be
    // offered for one word.
    void words(const WordCompletion& completion, const std::string& previous_word) {
        if (completion.names) names(*completion.names);
        if (completion.names_after) names(completion.names_after(previous_word));
        if (completion.files) lines_.push_back(FILES_LINE);
    }
    // The values an option takes: its choices, or file names.
    void values(const OptionSpec& option) {
        names(option.choices);
        if (option.takes_path) lines_.push_back(FILES_LINE);
    }
    void options(const std::vector<OptionSpec>& options) {
        for (const OptionSpec& option : options) {
            const std::string description = first_sentence(option.help);
            for (const std::string& name : option.names) this->name(name, description);
            if (!option.negation.empty()) this->name(option.negation, description);
        }
    }
    // Goes through the fixed lists, burn commands first, to set the order. A listed command that
    // the group doesn't have, or that is hidden, is passed over.
    void commands(const Group& group) {
        for (const auto* list : {&SUPPORTED_BURN_COMMANDS, &SUPPORTED_READ_COMMANDS}) {
            for (const std::string& command : *list) {
                const CommandSpec* spec = group.find_command(command);
                if (spec != nullptr && !spec->hidden) name(command, spec->shown_short_help());
            }
        }
    }
    // Callable only on an expiring Offer, as in std::move(offer).lines(), because it moves the
    // collected lines out; it must be the last use.
    std::vector<std::string> lines() && { return std::move(lines_); }

  private:
    void names(const std::vector<std::string>& names) {
        for (const std::string& name : names) this->name(name);
    }

    std::string prefix_;
    std::vector<std::string> lines_;
};

// What fits the positional word after `positional` (the command's positional words before it):
// its parameter's names (a variadic parameter cycles through its list), and the commands where
// the next one may begin.
void offer_positional(Offer& offer, const CommandSpec& spec,
                      const std::vector<std::string>& positional, const Group& group) {
    // Counts down the words already given as fixed parameters take one each, so at a variadic
    // parameter it is the position within that parameter's own words.
    std::size_t index = positional.size();
    const std::string previous = positional.empty() ? "" : positional.back();
    for (const Positional& param : spec.positionals) {
        if (!param.variadic) {
            if (index == 0) {
                if (!param.completion.empty()) offer.words(param.completion.front(), previous);
                return;
            }
            --index;
            continue;
        }
        // At least 1, since an empty completion list would otherwise make the modulo below divide
        // by zero. With a list of name and value, position 3 gives 3 % 2 = 1, the value.
        const std::size_t cycle = std::max<std::size_t>(param.completion.size(), 1);
        if (!param.completion.empty()) offer.words(param.completion[index % cycle], previous);
        // A new command may begin only between full rounds: with name and value pairs, position 2
        // offers names and commands, position 1 only values. At position 0 a required parameter
        // still needs its first word, so no commands are offered.
        if (index % cycle == 0 && (index > 0 || !param.required)) offer.commands(group);
        // A variadic parameter takes all the words that remain, so those listed after it are never
        // reached.
        return;
    }
    // Every parameter has its word, so only another command can follow.
    offer.commands(group);
}

// What fits a word of `records ...` (`rest`: the words after "records"): the command's words,
// then its options and their values.
std::vector<std::string> complete_records(const std::vector<std::string>& rest,
                                          const std::string& current) {
    Offer offer(current);
    const auto [found, used] = find_records_command(rest);
    if (found == nullptr) {
        // The next word of a command's name ("pool", then "add").
        std::string typed;
        // The blank after each word makes the comparison below work on whole words: "po " does not
        // match "pool add ".
        for (const std::string& word : rest) typed += word + " ";
        for (const CommandSpec& spec : records_commands()) {
            const std::string name = spec.name.substr(std::string("records ").size()) + " ";
            if (name.rfind(typed, 0) != 0) continue;
            // Takes the word after the typed part: with "pool " typed and the name "pool add ", it
            // runs from 5 to the blank at 8 and gives "add".
            const std::string next =
                name.substr(typed.size(), name.find(' ', typed.size()) - typed.size());
            // True when this word finishes the name, as in 5 + 3 + 1 = 9 for "pool add ". An
            // earlier word may be shared by several commands, so it gets no description.
            const bool whole = typed.size() + next.size() + 1 == name.size();
            offer.name(next, whole ? spec.shown_short_help() : "");
        }
        std::vector<std::string> lines = std::move(offer).lines();
        std::sort(lines.begin(), lines.end());
        // Commands that share a word offer it once each; unique drops only neighbours, hence the
        // sort before it.
        lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
        return lines;
    }
    // Stays empty while only the command's own name has been typed, so that a word of the name is
    // not looked up as an option.
    const std::string previous = rest.size() > used ? rest.back() : "";
    // A value that is due comes before the test for "-", so a dash typed there doesn't bring up
    // the options. A word that fits neither case gets no lines.
    if (const OptionSpec* option = find_option(found->options, previous);
        option != nullptr && !option->is_flag) {
        offer.values(*option);
    } else if (current.rfind("-", 0) == 0) {
        offer.options(found->options);
    }
    return std::move(offer).lines();
}

}  // namespace

std::vector<std::string> complete_line(const std::vector<std::string>& line) {
    std::vector<std::string> words = line;
    const std::string current = words.empty() ? "" : words.back();
    // From here on the list holds finished words only; the word still being typed must not select
    // a chip or a command.
    if (!words.empty()) words.pop_back();
    // Tested before the chip's tables are built, since records lines need none of them.
    if (const auto at = records_command_at(words, Group::global_options())) {
        return complete_records({words.begin() + static_cast<long>(*at) + 1, words.end()}, current);
    }

    ChipCommands chip(chosen_chip(words));
    const SplitLine split = _split_to_groups(words);
    const CommandSpec* spec = nullptr;
    // Must be filled completely before the walk below, which keeps pointers into it.
    std::vector<OptionSpec> options;
    if (split.command_words.empty()) {
        options = Group::global_options().options;
        for (const OptionSpec& option : Group::info_options()) options.push_back(option);
    } else {
        spec = chip.group.find_command(split.command_words.back());
        // Without a known command there is no telling what its words mean, so nothing is offered.
        if (spec == nullptr) return {};
        options = spec->options;
        options.push_back(Group::info_options().front());
    }

    // Walk the words of the current group: options with their values, and positional words.
    const std::vector<std::string>& group_words = split.groups.back();
    std::vector<std::string> positional;
    const OptionSpec* wants_value = nullptr;
    bool options_ended = false;
    // Starts past the command's own word, which would otherwise count as its first positional
    // word.
    for (std::size_t i = spec == nullptr ? 0 : 1; i < group_words.size(); ++i) {
        const std::string& word = group_words[i];
        // The word after a value-taking option is its value whatever it looks like, even "--" or
        // one with a leading dash.
        if (wants_value != nullptr) {
            wants_value = nullptr;
        } else if (!options_ended && word == "--") {
            // Later words count as positional even with a leading dash.
            options_ended = true;
        } else if (!options_ended && word.size() > 1 && word.front() == '-') {
            // A lone "-" doesn't come here and counts as positional. An unknown option is passed
            // over without moving the positional count.
            const OptionSpec* option = find_option(options, word);
            if (option != nullptr && !option->is_flag && word.find('=') == std::string::npos) {
                wants_value = option;
            }
        } else {
            positional.push_back(word);
        }
    }

    // "--option=value": what fits the part after "=", for an option that takes a value.
    const std::size_t equals = current.find('=');
    // Skipped when an option's value is due, because the word is then that value, equals sign
    // included.
    if (wants_value == nullptr && !options_ended && current.rfind("-", 0) == 0 &&
        equals != std::string::npos) {
        const OptionSpec* option = find_option(options, current.substr(0, equals));
        if (option == nullptr || option->is_flag) return {};
        // Only the part after "=" is matched and answered: "--chip=so" looks for values that begin
        // with "so". The scripts rely on this and handle the part before it themselves.
        Offer value(current.substr(equals + 1));
        value.values(*option);
        return std::move(value).lines();
    }

    Offer offer(current);
    // The order matters: a pending value comes first, then options for a leading dash, and only
    // then commands or positional words. After "--" a leading dash no longer asks for options.
    if (wants_value != nullptr) {
        offer.values(*wants_value);
    } else if (!options_ended && !current.empty() && current.front() == '-') {
        offer.options(options);
    } else if (spec == nullptr) {
        offer.commands(chip.group);
        offer.name("records", RECORDS_SHORT_HELP);  // a line of its own, without a chip
    } else {
        offer_positional(offer, *spec, positional, chip.group);
    }
    return std::move(offer).lines();
}

// Returns the script as a raw string, so its text must not contain a closing parenthesis directly
// followed by a double quote, which would end the literal. Where bash hands over "--chip", "=" and
// "so", the loop rebuilds "--chip=so" for the program, while only "so" is replaced on the line.
// Bash shows no descriptions here, so each line is cut at its tab.
std::string bash_completion_script() {
    return R"(# bash completion for orvex. Generated by `orvex --_generate bash`: the program itself says
# what fits each word (commands, options, the chosen chip's field and block names, key purposes).
_orvex() {
    local IFS=$'\n' line cur prefix=
    local -a words found
    # bash splits "--chip=so" at "=" (a word break): join it again for the program, which
    # answers for the part after "=" of such a word.
    local i=1
    while ((i <= COMP_CWORD)); do
        if [[ ${COMP_WORDS[i]} == = && ${#words[@]} -gt 0 && ${words[-1]} == -* ]]; then
            words[-1]+="="
            if ((i < COMP_CWORD)); then
                ((i++))
                words[-1]+=${COMP_WORDS[i]}
            fi
        else
            words+=("${COMP_WORDS[i]}")
        fi
        ((i++))
    done
    cur=${words[-1]}
    if [[ $cur == -*=* ]]; then
        # Where bash kept the word whole, the answers replace all of it.
        [[ ${COMP_WORDS[COMP_CWORD]} == -*=* ]] && prefix=${cur%%=*}=
        cur=${cur#*=}
    fi
    found=($("${COMP_WORDS[0]}" --_complete "${words[@]}" 2>/dev/null))
    COMPREPLY=()
    for line in "${found[@]}"; do
        if [[ $line == @files ]]; then
            compopt -o filenames 2>/dev/null
            for line in $(compgen -f -- "$cur"); do COMPREPLY+=("$prefix$line"); done
        else
            # Quoted for the line: a field's named values may hold blanks.
            printf -v line '%q' "${line%%$'\t'*}"
            COMPREPLY+=("$prefix$line")
        fi
    done
}
complete -F _orvex orvex
)";
}

// Zsh gets the words up to the cursor without the program name and needs no rejoining at "=".
// Lines with a tab go to _describe as "name:description", the others to compadd. The empty-line
// test matters because splitting an empty answer still yields one empty element.
std::string zsh_completion_script() {
    return R"(#compdef orvex
# zsh completion for orvex. Generated by `orvex --_generate zsh`: the program itself says what
# fits each word (commands, options, the chosen chip's field and block names, key purposes).
_orvex() {
    local line
    local -a found described plain
    found=("${(@f)$(${words[1]} --_complete "${(@)words[2,CURRENT]}" 2>/dev/null)}")
    # For "--chip=so" the program answers the part after "=": complete only that part.
    [[ ${words[CURRENT]} == -*=* ]] && compset -P '[^=]#='
    for line in "${found[@]}"; do
        if [[ -z $line ]]; then
            continue
        elif [[ $line == @files ]]; then
            _files
        elif [[ $line == *$'\t'* ]]; then
            described+=("${line%%$'\t'*}:${line#*$'\t'}")
        else
            plain+=("$line")
        fi
    done
    (( ${#described} )) && _describe -t orvex 'orvex' described
    (( ${#plain} )) && compadd -a plain
    return 0
}
_orvex "$@"
)";
}

}  // namespace orvex::cli
