/*
 * Makes the manual page by registering the commands of every supported chip, without connecting to
 * one, and merging the specs that result. man_page() collects the global options and the merged
 * commands, has command_section and option_entries turn them into roff, and joins these with fixed
 * sections. Help texts and command names from the specs pass through the roff helpers, while the
 * fixed sections are roff already and are inserted as they stand.
 */
#include "cli/man_page.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "cli/group.h"
#include "cli/help.h"
#include "cli/option_types.h"
#include "cli/records_commands.h"
#include "cli/shared_commands.h"
#include "connect/efuse_interface.h"
#include "connect/registry.h"
#include "core/roff.h"
#include "link/version.h"

namespace orvex::cli {
namespace {

// Builds the tag line of an option. Names -p and --port with metavar PORT give "-p, --port PORT"
// with PORT in italics; a flag shows no value, but its negation after a slash if it has one.
std::string option_term(const OptionSpec& option) {
    std::string term;
    for (const std::string& name : option.names) {
        term += (term.empty() ? "" : ", ") + roff::name(name);
    }
    if (option.is_flag && !option.negation.empty()) term += " / " + roff::name(option.negation);
    if (!option.is_flag) {
        // The font switches are added outside roff::text so that they reach the page as roff
        // requests, and only the value between them is treated as text. A list of choices takes
        // the place of the metavar.
        term += " \\fI" +
                roff::text(option.choices.empty() ? option.metavar : choices_text(option.choices)) +
                "\\fR";
    }
    return term;
}

std::string option_entries(const std::vector<OptionSpec>& options) {
    std::string out;
    for (const OptionSpec& option : options) {
        std::string help = option.help;
        // A default is shown only when the option both asks for it and has one. Help "Speed." with
        // default 9600 and variable V reads "Speed. Default: 9600. Environment: V.", so the help
        // itself has to end with its full stop.
        if (option.show_default && option.default_value)
            help += " Default: " + *option.default_value + ".";
        if (!option.envvar.empty()) help += " Environment: " + option.envvar + ".";
        // .TP takes the one line after it as the tag, so the term must not contain a line break.
        // The additions to the help are made before this point so that roff::text covers them too.
        out += ".TP\n" + option_term(option) + "\n" + roff::text(help) + "\n";
    }
    return out;
}

// How a positional parameter reads in a synopsis that serves every chip (the most groups a
// chip takes is left to its own help).
std::string synopsis_metavar(const Positional& param) {
    // Everything from " (max " on is cut, so "X (max 3)" and "X (max 6)" both become "X". Without
    // this, chips that differ only in their limit would each get a form of their own in
    // add_chip_command.
    std::string metavar = positional_metavar(param);
    const std::size_t max = metavar.find(" (max ");
    return max == std::string::npos ? metavar : metavar.substr(0, max);
}

// One command as the chips register it: the first chip's help, the options of every chip, and
// each form of its arguments with the chips that take it.
struct CommandEntry {
    // Starts as a copy of the first chip's spec; later chips only add options to it.
    CommandSpec spec;
    // Pairs of argument text and chip keys. A vector keeps the forms in the order in which the
    // chips first brought them.
    std::vector<std::pair<std::string, std::vector<std::string>>> forms;
};

void add_chip_command(CommandEntry& entry, const CommandSpec& spec, const std::string& chip) {
    // Each parameter brings its own leading blank, so command_section can put the form directly
    // after the command's name, and a command without arguments has an empty form.
    std::string form;
    for (const Positional& param : spec.positionals) form += " " + synopsis_metavar(param);
    auto it = std::find_if(entry.forms.begin(), entry.forms.end(),
                           [&](const auto& known) { return known.first == form; });
    // insert returns the position of the new element, which is needed because growing the vector
    // invalidates the old iterator.
    if (it == entry.forms.end()) it = entry.forms.insert(entry.forms.end(), {form, {}});
    it->second.push_back(chip);
    // An option counts as known when its whole list of names is equal, so the first chip's wording
    // stays when a later one has other help for the same names. For the first chip nothing is
    // added, since the entry already holds a copy of its spec.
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
        // A fresh group for each chip keeps find_command below from finding a command that only an
        // earlier chip registered.
        Group group;
        // With skip_connect no board is needed, so the page can be made on any machine.
        KovaPtr link = get_kova(RunOptions{.chip = chip.key, .skip_connect = true});
        auto commands = init_commands(RunOptions{.kova = link, .skip_connect = true});
        add_cli_commands(group, *commands);
        // Only names in these two lists reach the page. A name that this chip does not register
        // gives a null spec and is passed over.
        for (const auto* list : {&SUPPORTED_BURN_COMMANDS, &SUPPORTED_READ_COMMANDS}) {
            for (const std::string& name : *list) {
                if (const CommandSpec* spec = group.find_command(name)) {
                    // try_emplace leaves an existing entry alone, so the first chip's help stays.
                    // The entry starts without forms, which is why add_chip_command runs for the
                    // first chip as well. The copied spec still carries callbacks tied to this
                    // round's command set, which may be gone after the loop, so only the
                    // descriptive members may be used from the map.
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
        // A name that no chip registers is left out without a word.
        if (it == entries.end()) continue;
        const CommandEntry& entry = it->second;
        // The chips are named unless one form serves all of them. With five chips, a single form
        // taken by four still lists those four, and two forms taken by three and two list the
        // chips after each.
        const bool every_chip_alike = entry.forms.size() == 1 &&
                                      entry.forms.front().second.size() == SUPPORTED_CHIPS().size();
        out += ".TP\n" + roff::name(name) + "\n" + roff::text(entry.spec.shown_short_help()) + "\n";
        for (const auto& [form, chips] : entry.forms) {
            // .br puts each form on a line of its own; otherwise roff would run them together into
            // one paragraph.
            out += ".br\n" + roff::name(name) + "\\fI" + roff::text(form) + "\\fR";
            if (!every_chip_alike) {
                std::string list;
                for (const std::string& chip : chips) list += (list.empty() ? "" : ", ") + chip;
                out += " (" + list + ")";
            }
            out += "\n";
        }
        // .RS and .RE indent the options beneath their command and must stay a pair, or the rest
        // of the page would be indented as well. The options are those of all chips together,
        // without a note of which chip has which.
        if (!entry.spec.options.empty())
            out += ".RS\n" + option_entries(entry.spec.options) + ".RE\n";
    }
    return out;
}

// The record store's commands: the same for every chip, and run without one.
std::string records_section() {
    // Each command gets every chip key for its only form, so command_section finds all chips alike
    // and prints no chip list. The separate `names` keeps the order of records_commands(), which
    // the map would sort by name.
    std::map<std::string, CommandEntry> entries;
    std::vector<std::string> names;
    std::vector<std::string> chips;
    for (const DefChip& chip : SUPPORTED_CHIPS()) chips.push_back(chip.key);
    for (const CommandSpec& spec : records_commands()) {
        std::string form;
        for (const Positional& param : spec.positionals) form += " " + synopsis_metavar(param);
        entries.emplace(spec.name, CommandEntry{spec, {{form, chips}}});
        names.push_back(spec.name);
    }
    return command_section("Record store commands", names, entries);
}

// The variables the options read when they are not given, from the option table.
std::string option_environment(const std::vector<OptionSpec>& options) {
    std::string out;
    for (const OptionSpec& option : options) {
        if (option.envvar.empty()) continue;
        // The last name of the option is the one shown, so names {-p, --port} give --port. An
        // option with a variable therefore needs at least one name.
        out += ".TP\n.B " + option.envvar + "\nThe value of " + roff::name(option.names.back()) +
               " when the line does not give it.\n";
    }
    return out;
}

// This and the fixed sections below bypass roff::text, so special characters are written as roff
// escapes by hand: \- for a minus, \(aq for an apostrophe, \e for a backslash. An output line must
// not begin with a dot or an apostrophe unless it is a request, or roff would swallow it.
const char* const ARGUMENT_FILES =
    ".SH ARGUMENT FILES\n"
    "A word \\fB@\\fR\\fIpath\\fR on the command line is replaced by the words written in the "
    "file \\fIpath\\fR (relative to the current directory), so that long or repeated lines can "
    "be kept in a file. The words of a file follow shell-like rules:\n"
    ".IP \\(bu 2\n"
    "blanks (spaces, tabs, line breaks) separate words;\n"
    ".IP \\(bu 2\n"
    "\\(aq...\\(aq groups text literally, blanks and backslashes included;\n"
    ".IP \\(bu 2\n"
    "\"...\" groups text; inside it a backslash escapes only \" and \\e;\n"
    ".IP \\(bu 2\n"
    "outside quotes a backslash makes the next character literal, and a backslash at the end of "
    "a line joins the next line;\n"
    ".IP \\(bu 2\n"
    "a # that begins a word starts a comment that runs to the end of the line.\n"
    ".PP\n"
    "Argument files do not nest: a word starting with @ inside an argument file is an error. A "
    "file that is missing, unreadable or a directory, or that has an unterminated quote, is a "
    "usage error (exit status 2). A lone @ and words with @ elsewhere (a@b) are kept as they "
    "are.\n";

// Written out by hand and not taken from exit_status_rows(), so a change to the exit codes has to
// be made in both.
const char* const EXIT_STATUS =
    ".SH EXIT STATUS\n"
    ".TP\n0\n"
    "Done: every command ran, and a burn was confirmed and burned. Also after a dry run that "
    "stopped before the confirmation, and after \\fB\\-\\-help\\fR and \\fB\\-\\-version\\fR.\n"
    ".TP\n1\n"
    "A burn was not confirmed: nothing was burned.\n"
    ".TP\n2\n"
    "A burn was refused, or failed before burning began, or the line was wrong (usage errors "
    "too): nothing was burned.\n"
    ".TP\n3\n"
    "A burn failed after burning began: the program gives an account of what is on the chip.\n";

// Has no heading of its own, because man_page() puts it after the entries of option_environment in
// one section. That function is given the global options only, so a variable read by a command's
// own option, such as ORVEX_RECORDS, has to be described here.
const char* const OTHER_ENVIRONMENT =
    ".TP\n.B ORVEX_EFUSE_DEFS\n"
    "The folder of the eFuse definition files, used instead of the one beside the program (see "
    "FILES).\n"
    ".TP\n.B ORVEX_EFUSE_FILE_WAIT\n"
    "How many seconds a run waits for another run that holds the same virtual eFuse file "
    "(\\fB\\-\\-path\\-efuse\\-file\\fR) before it fails with exit status 2; 30 when "
    "unset. A run that may burn holds the file alone, runs that only read share it.\n"
    ".TP\n.B ORVEX_RECORDS\n"
    "The record store of the \\fBrecords\\fR commands when \\fB\\-\\-records\\fR is not given: an "
    "SQLite database file, or a postgresql:// URL.\n"
    ".TP\n.B NO_COLOR\n"
    "When set, no colour is used (colour is used only on a terminal).\n"
    ".TP\n.B ORVEX_TEST_STUCK_BITS\n"
    "For tests of the tool itself: \\fIblock\\fR:\\fIbit\\fR,... names bits of the virtual eFuse "
    "controller that never take a burn, like defective fuses. Leave it unset.\n"
    ".PP\n"
    "A custom table (\\fB\\-\\-extend\\-efuse\\-table\\fR) may name variables as $\\fINAME\\fR "
    "or ${\\fINAME\\fR}: each is replaced by its value. A reference to a variable that is not set "
    "is kept as written, and a line that then begins with one is an error.\n";

const char* const FILES =
    ".SH FILES\n"
    ".TP\n.I ../share/orvex/efuse_defs/\n"
    "The eFuse definition folder, relative to the folder of the program: "
    "\\fIprefix\\fR/share/orvex/efuse_defs after installation, "
    "\\fIbuild\\fR/share/orvex/efuse_defs in a build tree. It holds one file per chip, "
    "\\fIchip\\fR.yaml, read at start-up. \\fBORVEX_EFUSE_DEFS\\fR names another folder.\n";

// Between .nf and .fi roff does not fill lines, so each line break in the string is one on the
// page. The burn-efuse example spans two literals but is one line.
const char* const EXAMPLES_AND_SEE_ALSO =
    ".SH EXAMPLES\n"
    ".nf\n"
    "orvex \\-\\-chip \\fICHIP\\fR \\-\\-virt summary\n"
    "orvex \\-q \\-\\-chip \\fICHIP\\fR \\-\\-port /dev/ttyUSB0 summary \\-\\-format json\n"
    "orvex \\-\\-dry\\-run \\-\\-chip \\fICHIP\\fR \\-\\-port /dev/ttyUSB0 burn\\-efuse "
    "\\fIFIELD VALUE\\fR\n"
    "orvex \\-\\-port /dev/ttyUSB0 @provision.txt summary\n"
    "orvex records export \\-\\-format csv \\-\\-records line.db\n"
    ".fi\n"
    ".SH SEE ALSO\n"
    "\\fBorvex\\-sim\\fR(1), a chip on a pseudo-terminal for trying the serial path without "
    "hardware.\n";

}  // namespace

std::string man_page() {
    // This is a copy, so adding the info options does not change the table the parser uses.
    std::vector<OptionSpec> global = Group::global_options().options;
    for (const OptionSpec& option : Group::info_options()) global.push_back(option);
    std::string chips;
    for (const std::string& key : chip_keys()) chips += (chips.empty() ? "" : ", ") + key;
    const auto entries = commands_of_every_chip();

    // The wrapping goes over the finished page, so none of the pieces has to watch its line
    // length. Order matters in the joining: each .SH heading has to come directly before the
    // entries that belong to it.
    return roff::wrap_long_lines(
        ".TH ORVEX 1 " + release_date_text() + " \"orvex " + version_text() +
        "\" \"User Commands\"\n" +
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
        command_section("Read commands", SUPPORTED_READ_COMMANDS, entries) + records_section() +
        ARGUMENT_FILES + EXIT_STATUS + ".SH ENVIRONMENT\n" + option_environment(global) +
        OTHER_ENVIRONMENT + FILES + EXAMPLES_AND_SEE_ALSO);
}

}  // namespace orvex::cli
