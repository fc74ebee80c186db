/*
 * Builds the command specs of the eFuse command line and adds them to a cli::Group.
 * add_shared_commands takes the eFuse set from BaseCommands, which may be null, and hands it to
 * the builders whose help or checks depend on the chip. Those copy the names they need, so no spec
 * keeps a pointer to the set. Positional callbacks check the words given and store typed values in
 * the ParsedCommand. Of the actions, only adc-info calls into BaseCommands; the others throw
 * NotAvailableError when run.
 */
#include "efuse/commands/shared_commands.h"

#include <optional>
#include <string>
#include <vector>

#include "cli/chain.h"
#include "cli/context.h"
#include "cli/group.h"
#include "efuse/commands/base_commands.h"
#include "efuse/commands/param_types.h"
#include "efuse/commands/shared_options.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/kova_efuses_base.h"
#include "link/not_available.h"
#include "link/usage_error.h"

namespace orvex {
namespace {

using cli::CommandSpec;
using cli::OptionSpec;
using cli::ParsedCommand;
using cli::Positional;

// The separator goes in front of each name but the first, so "A" and "B" give "A, B" and an empty
// list gives an empty string.
std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? "" : ", ") + names[i];
    }
    return text;
}

// Takes the primary names in the set's own iteration order. The burn-efuse help lists just these,
// while accepted_names adds the alternatives.
std::vector<std::string> field_names(const KovaEfusesBase& efuses) {
    std::vector<std::string> names;
    for (const auto& field : efuses) {
        names.push_back(field->name);
    }
    return names;
}

// Primary names in set order, then every non-empty alternative name.
std::vector<std::string> accepted_names(const KovaEfusesBase& efuses) {
    // Duplicates are not removed, so a name that is primary for one field and alternative for
    // another appears twice.
    std::vector<std::string> names = field_names(efuses);
    for (const auto& field : efuses) {
        for (const std::string& alt : field->alt_names) {
            // Without this test an empty alternative would become an accepted name.
            if (!alt.empty()) {
                names.push_back(alt);
            }
        }
    }
    return names;
}

// The action of a command whose operation this build does not have yet.
std::function<void(ParsedCommand&)> not_available(const std::string& name) {
    // The name is captured by value because the action runs after the builder and its argument are
    // gone. The throw comes when the command is run, not when it is added to the group.
    return [name](ParsedCommand&) { throw NotAvailableError("The " + name + " command"); };
}

// A usage error about the value of an argument.
[[noreturn]] void bad_value(const std::string& metavar, const std::string& reason) {
    // Never returns, so code after a failed check can rely on the value being good.
    throw UsageError("Invalid value for '" + metavar + "': " + reason);
}

// A null set is allowed: the help then has no name list and the accepted list stays empty. With a
// set, the help shows primary names only, but the parser is handed the alternative names too.
CommandSpec burn_efuse(const KovaEfusesBase* efuses) {
    CommandSpec spec{.name = "burn-efuse", .help = "Burn the eFuse with the specified name."};
    const std::string metavar = repeated_metavar("<EFUSE_NAME> <VALUE>");
    std::vector<std::string> accepted;
    if (efuses != nullptr) {
        spec.help += "\n\nAllowed options for EFUSE_NAME: [" + joined(field_names(*efuses)) + "].";
        accepted = accepted_names(*efuses);
    }
    // The callback owns copies of metavar and accepted, so it stays valid after this function
    // returns, whatever happens to the set later.
    spec.positionals.push_back(Positional{
        "name_value_pairs", metavar, true, true,
        [metavar, accepted](const std::vector<std::string>& words, ParsedCommand& parsed) {
            try {
                // efuse_value_pairs is not told which argument it parses, so its UsageError is
                // caught and raised again with the metavar in front.
                parsed.values["name_value_pairs"] = efuse_value_pairs(words, accepted);
            } catch (const UsageError& error) {
                bad_value(metavar, error.what());
            }
        }});
    spec.options.push_back(OptionSpec{.names = {"--force"},
                                      .dest = "force",
                                      .is_flag = true,
                                      .help = "Suppress errors when burning eFuses."});
    spec.run = not_available("burn-efuse");
    return spec;
}

// Serves both read-protect-efuse and write-protect-efuse, which differ only in name and texts. The
// positional has no callback, so this spec does not compare the names with the set.
CommandSpec protect_efuse(const std::string& name, const std::string& help,
                          const std::string& short_help) {
    CommandSpec spec{.name = name, .help = help, .short_help = short_help};
    spec.positionals.push_back(Positional{"efuse_name", "EFUSE_NAME...", true, true, nullptr});
    spec.run = not_available(name);
    return spec;
}

// BURN_BLOCK_DATA_NAMES drives the help text, the name check and the limit on pairs, so a change
// to that list changes all three.
CommandSpec burn_block_data(const KovaEfusesBase* efuses) {
    CommandSpec spec{
        .name = "burn-block-data",
        .help =
            "Burn non-key data to EFUSE blocks. (Don't use this command to burn key data for "
            "Flash Encryption or LUMET Secure Boot V1, as the byte order of keys is swapped "
            "(use burn-key))."};
    // Stays empty without a set. With a set of 10 block names, the limit passed on is 10 pairs.
    std::optional<std::size_t> max_groups;
    std::vector<std::string> block_names;
    if (efuses != nullptr) {
        block_names = efuses->BURN_BLOCK_DATA_NAMES;
        max_groups = block_names.size();
        spec.help += "\n\nAllowed options for BLOCK: [" + joined(block_names) + "].";
    }
    const std::string metavar = tuple_metavar("<BLOCK> <DATAFILE>", max_groups);
    spec.positionals.push_back(Positional{
        "block_datafile", metavar, true, true,
        [metavar, max_groups, block_names](const std::vector<std::string>& words,
                                           ParsedCommand& parsed) {
            std::vector<std::vector<std::string>> groups;
            try {
                // Groups of two words: the block name is at index 0 and its data file at index 1,
                // and the loop below relies on both being there.
                groups = tuple_groups(words, 2, max_groups);
            } catch (const UsageError& error) {
                bad_value(metavar, error.what());
            }
            std::vector<std::string> blocks;
            std::vector<std::string> datafiles;
            for (const auto& group : groups) {
                // The comparison is exact and case-sensitive: "block1" is refused when the list
                // holds "BLOCK1".
                if (std::find(block_names.begin(), block_names.end(), group[0]) ==
                    block_names.end()) {
                    bad_value(metavar, "'" + group[0] + "' is not one of the block names [" +
                                           joined(block_names) + "].");
                }
                // check_readable_file returns the problem as text, empty when there is none, so
                // that text can serve directly as the reason in the usage error.
                if (const std::string problem = cli::check_readable_file(group[1]);
                    !problem.empty()) {
                    bad_value(metavar, problem);
                }
                // The two lists stay parallel: entry i of blocks belongs to entry i of datafiles.
                // "BLOCK1 a.bin BLOCK2 b.bin" ends up as BLOCK1, BLOCK2 and a.bin, b.bin.
                blocks.push_back(group[0]);
                datafiles.push_back(group[1]);
            }
            // Stored only after all pairs have passed, so a refused pair leaves neither value
            // behind.
            parsed.values["block"] = blocks;
            parsed.values["datafile"] = datafiles;
        }});
    spec.options.push_back(OptionSpec{.names = {"-o", "--offset"},
                                      .dest = "offset",
                                      .help = "Byte offset in the eFuse block.",
                                      .metavar = "INTEGER",
                                      .default_value = "0",
                                      .check = cli::check_integer});
    add_force_write_always(spec);
    spec.run = not_available("burn-block-data");
    return spec;
}

CommandSpec burn_bit() {
    CommandSpec spec{.name = "burn-bit", .help = "Burn bit in the eFuse block."};
    spec.positionals.push_back(Positional{"block", "BLOCK", false, true, nullptr});
    spec.positionals.push_back(Positional{
        "bit_number", "BIT_NUMBER...", true, true,
        [](const std::vector<std::string>& words, ParsedCommand& parsed) {
            std::vector<long long> bits;
            for (const std::string& word : words) {
                // The check comes before std::stoll so that a word that is no number ends as a
                // usage error naming the argument, not as std::invalid_argument.
                if (const std::string problem = cli::check_integer(word); !problem.empty()) {
                    bad_value("BIT_NUMBER...", problem);
                }
                // Base 0 lets the prefix choose the number base: 12 gives 12 and 0x1F gives 31.
                bits.push_back(std::stoll(word, nullptr, 0));
            }
            // The stored type is a vector of long long, unlike the string vectors of
            // burn-block-data, and code that reads bit_number has to match it.
            parsed.values["bit_number"] = bits;
        }});
    add_force_write_always(spec);
    spec.run = not_available("burn-bit");
    return spec;
}

CommandSpec dump() {
    CommandSpec spec{.name = "dump", .help = "Dump raw hex values of all eFuses."};
    spec.options.push_back(OptionSpec{
        .names = {"--format"},
        .dest = "format",
        .help = "Select the dump format: default - usual console eFuse dump; joint - all eFuse "
                "blocks are stored in one file; split - each eFuse block is placed into its own "
                "file.",
        .default_value = "default",
        .show_default = true,
        .choices = {"default", "split", "joint"}});
    spec.options.push_back(OptionSpec{.names = {"--file-name"},
                                      .dest = "file_name",
                                      .help = "The path to the file in which to save the dump, if "
                                              "not specified, output to the console.",
                                      .metavar = "PATH",
                                      .check = cli::check_writable_file});
    spec.run = not_available("dump");
    return spec;
}

CommandSpec summary() {
    CommandSpec spec{.name = "summary", .help = "Print human-readable summary of eFuse values."};
    // No callback is attached, so field names are not compared with the set while parsing.
    spec.positionals.push_back(Positional{"efuses_to_show", "", true, false, nullptr});
    spec.options.push_back(OptionSpec{.names = {"--format"},
                                      .dest = "format",
                                      .help = "Select the summary format.",
                                      .default_value = "summary",
                                      .show_default = true,
                                      .choices = {"summary", "json", "value_only"}});
    spec.options.push_back(OptionSpec{.names = {"--file"},
                                      .dest = "file",
                                      .help = "File to save the eFuse summary to.",
                                      .metavar = "FILENAME",
                                      .check = cli::check_writable_file});
    spec.run = not_available("summary");
    return spec;
}

CommandSpec check_error() {
    CommandSpec spec{.name = "check-error", .help = "Checks eFuse errors."};
    spec.options.push_back(OptionSpec{.names = {"--recovery"},
                                      .dest = "recovery",
                                      .is_flag = true,
                                      .help = "Recovery of BLOCKs after encoding errors."});
    spec.run = not_available("check-error");
    return spec;
}

// The action keeps a reference to commands, so that object must outlive the group that holds this
// spec.
CommandSpec adc_info(BaseCommands& commands) {
    const std::string help = "Display information about ADC calibration data stored in eFuse.";
    CommandSpec spec{.name = "adc-info", .help = help, .short_help = help};
    spec.run = [&commands](ParsedCommand&) { commands.adc_info(); };
    return spec;
}

// The block number in the help comes from the chip's CUSTOM_MAC field: a field in block 3 gives
// "BLOCK3". Without a set, or when the set lacks the field, the text reads "BLOCK?".
CommandSpec burn_custom_mac(const KovaEfusesBase* efuses) {
    std::string block = "?";
    if (const EfuseFieldBase* mac =
            efuses != nullptr ? efuses->find_field("CUSTOM_MAC") : nullptr) {
        block = std::to_string(mac->block);
    }
    CommandSpec spec{.name = "burn-custom-mac",
                     .help = "Burn a 48-bit Custom MAC address to EFUSE,BLOCK" + block +
                             ". Mac address should be given in hexadecimal format with bytes "
                             "separated by colons (e.g. AA:CD:EF:01:02:03).",
                     .short_help = "Burn a 48-bit Custom MAC address."};
    spec.positionals.push_back(Positional{"mac", "MAC", false, true, nullptr});
    add_force_write_always(spec);
    spec.run = not_available("burn-custom-mac");
    return spec;
}

CommandSpec get_custom_mac() {
    CommandSpec spec{.name = "get-custom-mac", .help = "Get the 48-bit Custom MAC Address."};
    spec.run = not_available("get-custom-mac");
    return spec;
}

}  // namespace

// The raw pointer is only borrowed while the specs are built; ownership stays with
// commands.efuses. Names are copied at this moment, so a set installed later does not change the
// help or the checks of commands already added.
void add_shared_commands(cli::Group& group, BaseCommands& commands) {
    const KovaEfusesBase* efuses = commands.efuses.get();
    group.add_command(burn_efuse(efuses));
    group.add_command(protect_efuse("read-protect-efuse",
                                    "Disable readback for the selected eFuse with the specified "
                                    "name.",
                                    "Disable readback for the eFuse."));
    group.add_command(protect_efuse("write-protect-efuse",
                                    "Disable writing to the eFuse with the specified name.",
                                    "Disable writing to the eFuse."));
    group.add_command(burn_block_data(efuses));
    group.add_command(burn_bit());
    group.add_command(dump());
    group.add_command(summary());
    group.add_command(check_error());
    group.add_command(adc_info(commands));
    group.add_command(burn_custom_mac(efuses));
    group.add_command(get_custom_mac());
}

}  // namespace orvex
