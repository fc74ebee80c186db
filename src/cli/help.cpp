#include "cli/help.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "cli/option_types.h"

namespace orvex::cli {
namespace {

// A longer term goes on a line of its own, so that one long option does not push the other
// descriptions to the right.
constexpr std::size_t kMaxTermColumn = 36;

// The blanks that separate words (those of the classic locale).
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

}  // namespace

std::string wrap_text(const std::string& text, std::size_t indent, std::size_t width) {
    // At least 20 columns are left for words, even when the indent then carries lines past the
    // width: indent 2 of 120 leaves 118, while indent 110 still gives 20.
    const std::size_t room = width > indent + 20 ? width - indent : 20;
    std::string out;
    out.reserve(text.size() + (indent + 1) * (text.size() / room + 2));
    std::string current;
    // Line by line (a last line without its line break counts), word by word; every help of a
    // command runs through here, so no stream is built for it.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        current.clear();
        for (std::size_t pos = start; pos < end;) {
            while (pos < end && is_blank(text[pos])) ++pos;
            std::size_t word_end = pos;
            while (word_end < end && !is_blank(text[word_end])) ++word_end;
            if (word_end == pos) break;
            const std::string_view word(text.data() + pos, word_end - pos);
            // The 1 counts the joining blank. A word longer than the room is not split; it gets a
            // line of its own and sticks out.
            if (!current.empty() && current.size() + 1 + word.size() > room) {
                out.append(indent, ' ').append(current) += '\n';
                current.clear();
            }
            if (!current.empty()) current += ' ';
            current += word;
            pos = word_end;
        }
        // A line without words gives only the line break, with no indent, which is how empty lines
        // between paragraphs survive.
        if (!current.empty()) out.append(indent, ' ').append(current);
        out += '\n';
        start = end + 1;
    }
    return out;
}

std::string format_section(const std::string& title,
                           const std::vector<std::pair<std::string, std::string>>& rows) {
    std::size_t term_width = 0;
    for (const auto& [term, description] : rows) {
        if (term.size() <= kMaxTermColumn) {
            term_width = std::max(term_width, term.size());
        }
    }
    const std::size_t column = 2 + term_width + 2;
    std::string out = title + ":\n";
    for (const auto& [term, description] : rows) {
        std::string wrapped = wrap_text(description, column);
        // A wrapped description starts with column blanks, so the term overwrites as many as it
        // needs: with column 40, a 10-character term replaces 12 blanks and 28 remain. An overlong
        // term, or an empty description, takes the other branch.
        if (term.size() <= term_width && !wrapped.empty()) {
            wrapped.replace(0, 2 + term.size(), "  " + term);
            out += wrapped;
        } else {
            out += "  " + term + "\n" + wrapped;
        }
    }
    return out;
}

std::pair<std::string, std::string> option_row(const OptionSpec& option) {
    std::string term;
    for (const std::string& name : option.names) {
        term += (term.empty() ? "" : ", ") + name;
    }
    if (option.is_flag && !option.negation.empty()) {
        term += " / " + option.negation;
    }
    if (!option.is_flag) {
        term += " " + (option.choices.empty() ? option.metavar : choices_text(option.choices));
    }
    std::string help = option.help;
    std::vector<std::string> extras;
    if (!option.envvar.empty()) {
        extras.push_back("env var: " + option.envvar);
    }
    if (option.show_default && option.default_value) {
        extras.push_back("default: " + *option.default_value);
    }
    if (!extras.empty()) {
        help += "  [";
        for (std::size_t i = 0; i < extras.size(); ++i) {
            help += (i == 0 ? "" : "; ") + extras[i];
        }
        help += "]";
    }
    return {term, help};
}

// A metavar set in the spec is used as is, also for an optional argument; only a derived one gets
// brackets, so an optional variadic name shows as [NAME...].
std::string positional_metavar(const Positional& param) {
    if (!param.metavar.empty()) {
        return param.metavar;
    }
    std::string shown = upper(param.name);
    if (param.variadic) {
        shown += "...";
    }
    return param.required ? shown : "[" + shown + "]";
}

const std::vector<std::pair<std::string, std::string>>& exit_status_rows() {
    static const std::vector<std::pair<std::string, std::string>> rows = {
        {"0", "The run did everything it was asked (help and a dry run too)."},
        {"1",
         "Nothing was burned because the burn was not confirmed: a word other than BURN, an "
         "empty line, end of input, or an interrupt at the prompt."},
        {"2", "Refused or failed before anything was burned (usage errors too)."},
        {"3",
         "Failed after burning began: the chip may hold part of the burn; the account on "
         "standard error says block by block what it holds, and how to finish a key left "
         "without its purpose or protections."},
    };
    return rows;
}

std::string command_help(const CommandSpec& spec) {
    std::string usage = "Usage: orvex " + spec.name + " [OPTIONS]";
    for (const Positional& param : spec.positionals) {
        usage += " " + positional_metavar(param);
    }
    std::vector<std::pair<std::string, std::string>> rows;
    for (const OptionSpec& option : spec.options) {
        rows.push_back(option_row(option));
    }
    // Added here rather than taken from the spec, so it closes the list even for a command without
    // options.
    rows.emplace_back("-h, --help", "Show this message and exit.");
    return usage + "\n\n" + wrap_text(spec.help, 2) + "\n" + format_section("Options", rows);
}

}  // namespace orvex::cli
