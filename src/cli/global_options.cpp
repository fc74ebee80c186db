#include "cli/global_options.h"

#include <string>
#include <vector>

#include "cli/option_types.h"
#include "connect/registry.h"

namespace orvex::cli {
namespace {

// Sets the option's member of the run's options from its parsed text (a flag: "true" or
// "false"); the text has passed the option's check.
using StoreValue = void (*)(RunOptions& options, const std::string& value);

struct GlobalOption {
    OptionSpec spec;
    StoreValue store;
};

template <auto member>
void store_text(RunOptions& options, const std::string& value) {
    options.*member = value;
}

template <auto member>
void store_flag(RunOptions& options, const std::string& value) {
    options.*member = value == "true";
}

std::vector<std::string> chip_choices() {
    std::vector<std::string> chips = {"auto"};
    for (const std::string& key : chip_keys()) {
        chips.push_back(key);
    }
    return chips;
}

const std::vector<GlobalOption>& global_option_table() {
    static const std::vector<GlobalOption> table = {
        {{.names = {"-c", "--chip"},
          .dest = "chip",
          .help = "Target chip type.",
          .default_value = RunOptions{}.chip,
          .show_default = true,
          .envvar = "TARVIC_CHIP",
          .choices = chip_choices()},
         store_text<&RunOptions::chip>},
        {{.names = {"-b", "--baud"},
          .dest = "baud",
          .help = "Serial port baud rate used when flashing/reading.",
          .metavar = "BAUD",
          .default_value = std::to_string(RunOptions{}.baud),
          .show_default = true,
          .envvar = "TARVIC_BAUD",
          .check = check_baud_rate},
         [](RunOptions& options, const std::string& value) {
             options.baud = static_cast<int>(integer_value(value));
         }},
        {{.names = {"-p", "--port"},
          .dest = "port",
          .help = "Serial port device.",
          .metavar = "PORT",
          .envvar = "TARVIC_PORT",
          .check = serial_port_problem,
          .takes_path = true},
         store_text<&RunOptions::port>},
        {{.names = {"--answer-deadline"},
          .dest = "answer_deadline",
          .help = "Seconds a request to the chip may go unanswered before the chip counts as "
                  "gone; the request is sent again meanwhile, so a USB-serial adapter that stalls "
                  "for a shorter time loses nothing.",
          .metavar = "SECONDS",
          .default_value = "10",
          .show_default = true,
          .check = check_seconds},
         [](RunOptions& options, const std::string& value) {
             options.answer_deadline = seconds_of(value);
         }},
        {{.names = {"--before"},
          .dest = "before",
          .help = "Which reset to perform before connecting to the chip.",
          .default_value = RunOptions{}.before,
          .show_default = true,
          .choices = RESET_MODES},
         store_text<&RunOptions::before>},
        {{.names = {"-q", "--quiet"},
          .dest = "quiet",
          .is_flag = true,
          .help = "Leave the version line, the run banners and the notes out of standard output, "
                  "so that it holds only what the commands print (for scripts)."},
         store_flag<&RunOptions::quiet>},
        {{.names = {"-d", "--debug"},
          .dest = "debug",
          .is_flag = true,
          .help = "Show debugging information (loglevel=DEBUG). Key bytes stay masked; only "
                  "--show-sensitive-info shows them."},
         store_flag<&RunOptions::debug>},
        {{.names = {"--virt"},
          .dest = "virt",
          .is_flag = true,
          .help = "For host tests, work in virtual mode (no chip connection)."},
         store_flag<&RunOptions::virt>},
        {{.names = {"--path-efuse-file"},
          .dest = "path_efuse_file",
          .help = "For host tests, save eFuse memory to file.",
          .metavar = "PATH",
          .takes_path = true},
         store_text<&RunOptions::virt_efuse_file>},
        {{.names = {"--do-not-confirm"},
          .dest = "do_not_confirm",
          .is_flag = true,
          .help = "Do not pause for confirmation before permanently writing eFuses. Use with "
                  "caution!"},
         store_flag<&RunOptions::do_not_confirm>},
        {{.names = {"--dry-run"},
          .dest = "dry_run",
          .is_flag = true,
          .help = "Run every check and show what would be burned, then stop before the "
                  "confirmation: nothing is burned. Tries a provisioning line against a real "
                  "chip."},
         store_flag<&RunOptions::dry_run>},
        // On by default here; a library caller's RunOptions leaves it off.
        {{.names = {"--postpone"},
          .dest = "postpone",
          .is_flag = true,
          .negation = "--no-postpone",
          .help = "Postpone burning some eFuses from BLOCK0 at the end (enabled by default, can "
                  "be disabled with --no-postpone).",
          .default_value = "true"},
         store_flag<&RunOptions::postpone>},
        {{.names = {"--extend-efuse-table"},
          .dest = "extend_efuse_table",
          .help = "CSV file from NIMBRO (kova_efuse_custom_table.csv).",
          .metavar = "FILENAME",
          .check = check_readable_file,
          .takes_path = true},
         store_text<&RunOptions::extend_efuse_table>},
    };
    return table;
}

}  // namespace

const CommandSpec& global_options_spec() {
    static const CommandSpec spec = [] {
        CommandSpec made{.name = "orvex"};
        for (const GlobalOption& option : global_option_table()) {
            made.options.push_back(option.spec);
        }
        return made;
    }();
    return spec;
}

RunOptions run_options_of(const ParsedCommand& parsed) {
    RunOptions options;
    for (const GlobalOption& option : global_option_table()) {
        if (const auto value = parsed.option(option.spec.dest)) {
            option.store(options, *value);
        }
    }
    return options;
}

}  // namespace orvex::cli
