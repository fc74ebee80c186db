/*
 * Builds the simulator's manual page as one roff string, from fixed sections held as constants and
 * from lists of the chips and options made at run time. The options come from the CLI::App passed
 * in, so the parser must have all of them before man_page() is called. The constants are roff
 * already and are joined in as they stand, while value types and help texts go through
 * roff::text() first. The order of the joined parts matters, because several of them continue the
 * section that the part before them opened.
 */
#include "sim/man_page.h"

#include "chips/chip_list.h"
#include "core/roff.h"
#include "link/version.h"

namespace orvex::sim {
namespace {

// "--line-rate INT", "-c, --chip TEXT": the names, then the kind of value the option takes.
std::string option_term(const CLI::Option& option) {
    // CLI11 keeps the names without their dashes, so they are put back here. The comma depends on
    // term being empty, which lets the second loop go on with the list of the first: c and chip
    // give "-c, --chip", and an option with only a long name starts without a comma.
    std::string term;
    for (const std::string& name : option.get_snames())
        term += (term.empty() ? "" : ", ") + roff::name("-" + name);
    for (const std::string& name : option.get_lnames())
        term += (term.empty() ? "" : ", ") + roff::name("--" + name);
    // A flag expects no value, so its minimum is 0 and its term ends after the names.
    if (option.get_expected_min() > 0) {
        std::string value = option.get_type_name();
        // CLI11 puts a validator's description after the type, with a colon between:
        // "INT:POSITIVE" is cut to "INT". Without a colon find() gives npos and the whole name
        // stays.
        value = value.substr(0, value.find(':'));
        term += " \\fI" + roff::text(value) + "\\fR";
    }
    return term;
}

std::string option_entries(const CLI::App& app) {
    std::string out;
    for (const CLI::Option* option : app.get_options()) {
        std::string help = option->get_description();
        const std::string type = option->get_type_name();
        // The part that option_term() cuts off goes into the help text instead: "INT:POSITIVE"
        // adds " Value: POSITIVE.".
        if (const std::size_t limit = type.find(':'); limit != std::string::npos)
            help += " Value: " + type.substr(limit + 1) + ".";
        if (option->get_required()) help += " Required.";
        // The term already holds font switches, so only the help is passed through roff::text().
        out += ".TP\n" + option_term(*option) + "\n" + roff::text(help) + "\n";
    }
    return out;
}

// A doubled backslash here is a single one in the page, so "\\-" reaches roff as its escape for a
// minus sign. The pieces are joined with nothing between them: a text line needs its trailing
// space, and a line before a request such as .PP needs its "\n", as roff knows requests only at
// the start of a line.
const char* const DESCRIPTION =
    ".SH DESCRIPTION\n"
    "\\fBorvex\\-sim\\fR plays a chip's loader on a pseudo-terminal, over the chip's virtual "
    "eFuse controller, so that scripts can try the serial path of \\fBorvex\\fR(1) without "
    "hardware. It prints the device path of the terminal (/dev/pts/\\fIN\\fR) on a line of its "
    "own on standard output, then answers the orvex serial protocol on it until it is stopped "
    "with SIGTERM or SIGINT. Give that path to \\fBorvex \\-\\-port\\fR.\n"
    ".PP\n"
    "Without \\fB\\-\\-efuse\\-file\\fR the chip starts blank and what is burned is lost when "
    "the simulator ends; with it the eFuse memory is kept in the file, in the form of "
    "\\fBorvex \\-\\-path\\-efuse\\-file\\fR, and a chip whose file already holds burned fuses "
    "starts as that burn left it. Options emulate a baud rate's line time, latency, a loader "
    "stub, secure download mode, lost and spoilt frames and a chip that stops answering.\n";

// Opens with .PP and no heading, so it must directly follow the text of the DESCRIPTION section.
const char* const IDENTITY =
    ".PP\n"
    "Each simulated board has an identity of its own: its factory MAC and, on a chip whose "
    "definitions have a unique id field, its unique id. A new board (no eFuse file yet, or an "
    "empty one) gets them drawn at random, a unicast MAC; \\fB\\-\\-mac\\fR and "
    "\\fB\\-\\-unique\\-id\\fR give them instead, also to a board whose file exists, and "
    "\\fB\\-\\-blank\\-identity\\fR leaves a new board's identity all zero.\n"
    ".PP\n"
    "\\fB\\-\\-program\\-log\\fR is a test aid of the simulator only: it appends to a file "
    "one line per block the chip programs, the block's name and its data in hexadecimal, lowest "
    "address first, key bytes included, also of keys that are read-protected, so that a test can "
    "check which key a board received. Never use it with real keys. \\fBorvex\\fR itself "
    "writes key bytes nowhere.\n";

// Starts a section of its own, which ends the option list before it. The commands stand between
// .nf and .fi so that roff keeps their line breaks.
const char* const REST =
    ".SH EXIT STATUS\n"
    ".TP\n0\n"
    "Stopped by SIGTERM or SIGINT, or after \\fB\\-\\-help\\fR.\n"
    ".TP\n2\n"
    "A wrong option or value, or the chip could not be set up (an unknown chip, an eFuse file "
    "that cannot be read or kept, no pseudo-terminal).\n"
    ".SH ENVIRONMENT\n"
    ".TP\n.B ORVEX_EFUSE_DEFS\n"
    "The folder of the eFuse definition files, used instead of the one beside the program (see "
    "FILES).\n"
    ".TP\n.B ORVEX_TEST_STUCK_BITS\n"
    "For tests of the tools themselves: \\fIblock\\fR:\\fIbit\\fR,... names bits of the "
    "virtual eFuse controller that never take a burn, like defective fuses. Leave it unset.\n"
    ".SH FILES\n"
    ".TP\n.I ../share/orvex/efuse_defs/\n"
    "The eFuse definition folder, relative to the folder of the program, as for "
    "\\fBorvex\\fR(1).\n"
    ".SH EXAMPLES\n"
    ".nf\n"
    "orvex\\-sim \\-\\-chip \\fICHIP\\fR \\-\\-efuse\\-file chip.bin &   # prints /dev/pts/N\n"
    "orvex \\-\\-port /dev/pts/\\fIN\\fR summary\n"
    "kill %1\n"
    ".fi\n"
    ".SH SEE ALSO\n"
    "\\fBorvex\\fR(1)\n";

}  // namespace

std::string man_page(const CLI::App& app) {
    std::string chips;
    for (const std::string_view key : chip_list_keys())
        chips += (chips.empty() ? "" : ", ") + std::string(key);
    // The chip paragraph still belongs to DESCRIPTION, and option_entries() gives entries without
    // a heading, so .SH OPTIONS has to stand between the two. Wrapping comes last because the chip
    // list and the help texts can make a line of any length.
    return roff::wrap_long_lines(
        ".TH ORVEX\\-SIM 1 " + release_date_text() + " \"orvex " + version_text() +
        "\" \"User Commands\"\n" +
        ".SH NAME\norvex\\-sim \\- a chip on a pseudo-terminal, for orvex\n"
        ".SH SYNOPSIS\n.B orvex\\-sim\n\\fB\\-\\-chip\\fR \\fICHIP\\fR [\\fIOPTIONS\\fR]\n" +
        DESCRIPTION + IDENTITY + ".PP\n\\fICHIP\\fR is one of " + chips + ".\n" + ".SH OPTIONS\n" +
        option_entries(app) + REST);
}

}  // namespace orvex::sim
