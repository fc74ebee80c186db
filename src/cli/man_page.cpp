#include "cli/man_page.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "cli/group.h"
#include "cli/help.h"
#include "cli/option_types.h"
#include "cli/shared_commands.h"
#include "link/version.h"
#include "ops/efuse_interface.h"
#include "ops/registry.h"

namespace orvex::cli {
namespace {

// Text for roff: backslashes written as \e, and a line that begins with a control character
// kept as text.
std::string roff_text(const std::string& text) {
    std::string out;
    bool line_start = true;
    for (const char c : text) {
        if (line_start && (c == '.' || c == '\'')) out += "\\&";
        if (c == '\\') {
            out += "\\e";
        } else {
            out += c;
        }
        line_start = c == '\n';
    }
    return out;
}

// A name typed as is (command, option): bold, with real hyphens.
std::string roff_name(const std::string& name) {
    std::string out = "\\fB";
    for (const char c : name) {
        out += c == '-' ? std::string("\\-") : std::string(1, c);
    }
    return out + "\\fR";
}

std::string option_term(const OptionSpec& option) {
    std::string term;
    for (const std::string& name : option.names) {
        term += (term.empty() ? "" : ", ") + roff_name(name);
    }
    if (option.is_flag && !option.negation.empty()) term += " / " + roff_name(option.negation);
    if (!option.is_flag) {
        term += " \\fI" +
                roff_text(option.choices.empty() ? option.metavar : choices_text(option.choices)) +
                "\\fR";
    }
    return term;
}

std::string exit_status_entries() {
    std::string out;
    for (const auto& [code, meaning] : exit_status_rows()) {
        out += ".TP\n.B " + code + "\n" + roff_text(meaning) + "\n";
    }
    return out;
}

std::string option_entries(const std::vector<OptionSpec>& options) {
    std::string out;
    for (const OptionSpec& option : options) {
        std::string help = option.help;
        if (option.show_default && option.default_value)
            help += " Default: " + *option.default_value + ".";
        if (!option.envvar.empty()) help += " Environment: " + option.envvar + ".";
        out += ".TP\n" + option_term(option) + "\n" + roff_text(help) + "\n";
    }
    return out;
}

// How a positional parameter reads in a synopsis that serves every chip (the most groups a
// chip takes is left to its own help).
std::string synopsis_metavar(const Positional& param) {
    std::string metavar = positional_metavar(param);
    const std::size_t max = metavar.find(" (max ");
    return max == std::string::npos ? metavar : metavar.substr(0, max);
}

// One command as the chips register it: the first chip's help, the options of every chip, and
// each form of its arguments with the chips that take it.
struct CommandEntry {
    CommandSpec spec;
    std::vector<std::pair<std::string, std::vector<std::string>>> forms;
};

void add_chip_command(CommandEntry& entry, const CommandSpec& spec, const std::string& chip) {
    std::string form;
    for (const Positional& param : spec.positionals) form += " " + synopsis_metavar(param);
    auto it = std::find_if(entry.forms.begin(), entry.forms.end(),
                           [&](const auto& known) { return known.first == form; });
    if (it == entry.forms.end()) it = entry.forms.insert(entry.forms.end(), {form, {}});
    it->second.push_back(chip);
    auto& options = entry.spec.options;
    for (const OptionSpec& option : spec.options) {
        const bool known = std::any_of(options.begin(), options.end(), [&](const OptionSpec& o) {
            return o.names == option.names;
        });
        if (!known) options.push_back(option);
    }
}

std::map<std::string, CommandEntry> commands_of_every_chip() {
    std::map<std::string, CommandEntry> entries;
    for (const DefChip& chip : SUPPORTED_CHIPS()) {
        Group group;
        KovaPtr link = get_kova(KovaOptions{.chip = chip.key, .skip_connect = true});
        auto commands = init_commands(InitOptions{.kova = link, .skip_connect = true});
        add_cli_commands(group, *commands);
        for (const auto* list : {&SUPPORTED_BURN_COMMANDS, &SUPPORTED_READ_COMMANDS}) {
            for (const std::string& name : *list) {
                if (const CommandSpec* spec = group.find_command(name)) {
                    auto it = entries.try_emplace(name, CommandEntry{*spec, {}}).first;
                    add_chip_command(it->second, *spec, chip.key);
                }
            }
        }
    }
    return entries;
}

std::string command_section(const std::string& title, const std::vector<std::string>& names,
                            const std::map<std::string, CommandEntry>& entries) {
    std::string out = ".SS " + title + "\n";
    for (const std::string& name : names) {
        const auto it = entries.find(name);
        if (it == entries.end()) continue;
        const CommandEntry& entry = it->second;
        const bool every_chip_alike = entry.forms.size() == 1 &&
                                      entry.forms.front().second.size() == SUPPORTED_CHIPS().size();
        out += ".TP\n" + roff_name(name) + "\n" + roff_text(entry.spec.shown_short_help()) + "\n";
        for (const auto& [form, chips] : entry.forms) {
            out += ".br\n" + roff_name(name) + "\\fI" + roff_text(form) + "\\fR";
            if (!every_chip_alike) {
                std::string list;
                for (const std::string& chip : chips) list += (list.empty() ? "" : ", ") + chip;
                out += " (" + list + ")";
            }
            out += "\n";
        }
        if (!entry.spec.options.empty())
            out += ".RS\n" + option_entries(entry.spec.options) + ".RE\n";
    }
    return out;
}

}  // namespace

std::string man_page() {
    std::vector<OptionSpec> global = Group::global_options().options;
    for (const OptionSpec& option : Group::info_options()) global.push_back(option);
    std::string chips;
    for (const std::string& key : chip_keys()) chips += (chips.empty() ? "" : ", ") + key;
    const auto entries = commands_of_every_chip();

    return ".TH ORVEX 1 \"\" \"orvex " + version_text() + "\" \"User Commands\"\n" +
           ".SH NAME\norvex \\- read, show and burn the eFuses of Velmora chips\n"
           ".SH SYNOPSIS\n.B orvex\n[\\fIOPTIONS\\fR] \\fICOMMAND1\\fR [\\fIARGS\\fR]... "
           "[\\fICOMMAND2\\fR [\\fIARGS\\fR]...]...\n"
           ".SH DESCRIPTION\n"
           "Utility for eFuse configuration in Velmora SoCs (" +
           chips +
           "). "
           "A line holds global options, then one or more commands, each with its own "
           "arguments and options. Read commands only show; burn commands stage values, and one "
           "burn cycle checks them, shows them, asks for the word BURN, burns and reads back. "
           "Two or more burn commands on a line are burned together at its end. "
           "A burned bit can never be cleared.\n"
           ".PP\n"
           "The names a command takes (fields, blocks, key purposes) depend on the chip: "
           "\\fBorvex \\-\\-chip\\fR \\fICHIP\\fR \\fICOMMAND\\fR \\fB\\-\\-help\\fR lists them.\n"
           ".SH OPTIONS\n" +
           option_entries(global) + ".SH COMMANDS\n" +
           command_section("Burn commands", SUPPORTED_BURN_COMMANDS, entries) +
           command_section("Read commands", SUPPORTED_READ_COMMANDS, entries) +
           ".SH ENVIRONMENT\n"
           ".TP\n.B ORVEX_EFUSE_DEFS\n"
           "The folder of the eFuse definition files, instead of ../share/orvex/efuse_defs "
           "beside the program.\n"
           ".TP\n.B NO_COLOR\nWhen set, no colour is used (colour is used only on a terminal).\n"
           ".SH EXIT STATUS\n" +
           exit_status_entries() +
           ".SH EXAMPLES\n"
           ".nf\n"
           "orvex \\-\\-chip \\fICHIP\\fR \\-\\-virt summary\n"
           "orvex \\-q \\-\\-chip \\fICHIP\\fR \\-\\-port /dev/ttyUSB0 summary \\-\\-format json\n"
           "orvex \\-\\-dry\\-run \\-\\-chip \\fICHIP\\fR \\-\\-port /dev/ttyUSB0 burn\\-efuse "
           "\\fIFIELD VALUE\\fR\n"
           ".fi\n";
}

}  // namespace orvex::cli
