/*
 * Builds the descriptions of the shared eFuse commands and registers them on a command group. Work
 * on a command is split into stages: callbacks of its arguments and options check words and store
 * converted values in parsed.values while the line is parsed, an optional claims function turns
 * those values into the fields, bits or block data concerned, and run hands them to the matching
 * BaseCommands method. The specs keep references to the BaseCommands object and its eFuse set, so
 * both must outlive them. add_cli_commands is the entry point, and refuses to start until the
 * eFuse set exists.
 */
#include "cli/shared_commands.h"

#include <optional>
#include <string>
#include <vector>

#include "cli/chain.h"
#include "cli/context.h"
#include "cli/flash_voltage_command.h"
#include "cli/group.h"
#include "cli/key_commands.h"
#include "cli/manifest_commands.h"
#include "cli/param_types.h"
#include "cli/provision_command.h"
#include "cli/shared_options.h"
#include "cli/usage_error.h"
#include "core/closest_names.h"
#include "core/fatal_error.h"
#include "efuse/model/check_arg_value.h"
#include "efuse/model/efuse_block_base.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/kova_efuses_base.h"
#include "ops/base_commands.h"

namespace orvex {
namespace {

using cli::CommandSpec;
using cli::OptionSpec;
using cli::ParsedCommand;
using cli::Positional;

// Names come out in the order the set iterates its fields. burn-efuse, the two protect commands
// and summary share the one list made from them through field_list in add_shared_commands.
std::vector<std::string> field_names(const KovaEfusesBase& efuses) {
    std::vector<std::string> names;
    names.reserve(efuses.efuses.size());
    for (const auto& field : efuses) {
        names.push_back(field->name);
    }
    return names;
}

// Block names and their aliases, in block order.
std::vector<std::string> block_names(const KovaEfusesBase& efuses) {
    // A block without aliases adds one entry, a block with two aliases adds three, its own name
    // first. Repeated names are not filtered out.
    std::vector<std::string> names;
    for (const auto& block : efuses.blocks) {
        names.push_back(block->name);
        for (const std::string& alias : block->alias) {
            names.push_back(alias);
        }
    }
    return names;
}

// The primary names (field_names, in set order), then every non-empty alternative name.
std::vector<std::string> accepted_names(const KovaEfusesBase& efuses,
                                        std::vector<std::string> names) {
    // The parameter was taken by value, so appending here leaves the caller's list alone. In
    // burn_efuse that list is shared with other commands and also printed in the help, which
    // therefore shows primary names without the alternatives.
    for (const auto& field : efuses) {
        for (const std::string& alt : field->alt_names) {
            if (!alt.empty()) {
                names.push_back(alt);
            }
        }
    }
    return names;
}

// Keeps "not given" apart from "given": a missing option becomes nullopt, which dump and summary
// pass on to mean that no file was named. The text is not checked here; that is the job of the
// option's own check.
std::optional<std::filesystem::path> path_option(const ParsedCommand& parsed,
                                                 const std::string& dest) {
    if (const auto text = parsed.option(dest)) {
        return std::filesystem::path(*text);
    }
    return std::nullopt;
}

// What VALUE looks like, after the list of names in the help of burn-efuse.
const char* const kValueForms =
    "VALUE by the field's type (summary shows it): a flag (bool) takes 1 or no value; an integer "
    "field (uint:N, int:N) an integer of N bits, decimal or with 0x, 0o or 0b; a bytes field "
    "(bytes:N) N bytes as 2N hexadecimal digits, with 0x one number, most significant byte first "
    "(its last two digits go to the lowest address), without 0x bytes in address order (the first "
    "two digits go to the lowest address); a MAC address field bytes separated by colons "
    "(AA:CD:EF:01:02:03); a field with named values also one of its names as summary shows them, "
    "but not a name for 0, which no burn gives. A bad value's error says what its field takes.";

// The argument's callback does the real work: it pairs the words, checks the names and converts
// the values, so claims and run find finished pairs. Its lambda copies metavar and names because
// the originals may be gone when the line is parsed, and holds efuses by reference, so it reads
// the set as it is at that moment.
CommandSpec burn_efuse(BaseCommands& commands, KovaEfusesBase& efuses, const cli::NameList& names) {
    CommandSpec spec{.name = "burn-efuse", .help = "Burn the eFuse with the specified name."};
    const std::string metavar = repeated_metavar("<EFUSE_NAME> <VALUE>");
    spec.help += "\n\nAllowed options for EFUSE_NAME: [" + joined(*names) + "].";
    spec.help += std::string("\n\n") + kValueForms;
    spec.positionals.push_back(Positional{
        "name_value_pairs",
        metavar,
        true,
        true,
        [metavar, names, &efuses](const std::vector<std::string>& words, ParsedCommand& parsed) {
            // Made here, not with the command: only a line that burns needs them.
            const std::vector<std::string> accepted = accepted_names(efuses, *names);
            std::vector<EfuseValuePair> pairs;
            // A wrong pairing or name surfaces as a UsageError that knows nothing of this
            // argument, so it is passed on through bad_value together with the metavar.
            try {
                pairs = efuse_value_pairs(words, accepted);
            } catch (const UsageError& error) {
                bad_value(metavar, error.what());
            }
            // Values are checked while the line is parsed, so a bad one stops every command.
            EfuseNameValuePairs values;
            // Pairs are converted in the order typed and the first refused value ends the loop by
            // throwing. With the words A 1 B 2, a refusal of 2 also discards the value already
            // converted for A.
            for (const auto& [name, text] : pairs) {
                try {
                    values.emplace_back(name, CheckArgValue(efuses, name)(text));
                } catch (const FatalError& error) {
                    // The reason, then on a line of its own what the field takes.
                    const EfuseFieldBase& field = efuses[name];
                    // The message uses the name stored in the field, which can differ from the
                    // word typed when an alternative name was given.
                    throw FatalError(std::string(error.what()) + "\n" + field.name + " takes " +
                                     field.value_form() + ".");
                }
            }
            // Stored in one step after the last pair has passed, so a throw above never leaves a
            // partial list for claims or run.
            parsed.values.name_value_pairs = std::move(values);
        },
        {{.names = names}, {.names_after = [&efuses](const std::string& field_name) {
             // The named values a burn of that field takes (a number is taken too).
             const EfuseFieldBase* field = efuses.find_field(field_name);
             // The word before the value may be no known field, for instance while it is still
             // half typed; the answer is then an empty list rather than a lookup through a null
             // pointer.
             return field != nullptr ? value_names(*field, ValueNames::burnable)
                                     : std::vector<std::string>{};
         }}}});
    spec.options.push_back(OptionSpec{.names = {"--force"},
                                      .dest = "force",
                                      .is_flag = true,
                                      .help = "Suppress errors when burning eFuses."});
    // Depends on the argument's callback having filled name_value_pairs. For A 1 B 2 it passes {A,
    // B} to field_claims; the values play no part.
    spec.claims = [&efuses](const ParsedCommand& parsed) {
        std::vector<std::string> names;
        for (const auto& pair : parsed.values.name_value_pairs) {
            names.push_back(pair.first);
        }
        return field_claims(efuses, names);
    };
    spec.run = [&commands](ParsedCommand& parsed) {
        commands.burn_efuse(parsed.values.name_value_pairs, parsed.flag("force"));
    };
    return spec;
}

using ProtectOperation = void (BaseCommands::*)(const std::vector<std::string>&);

// One builder serves both protect commands; they differ in their texts and in the member function
// passed as operation. There is no callback for the argument, so the words reach that function
// exactly as typed.
CommandSpec protect_efuse(BaseCommands& commands, const cli::NameList& names,
                          ProtectOperation operation, const std::string& name,
                          const std::string& help, const std::string& short_help) {
    CommandSpec spec{.name = name, .help = help, .short_help = short_help};
    spec.positionals.push_back(
        Positional{"efuse_name", "EFUSE_NAME...", true, true, nullptr, {{.names = names}}});
    // operation is a parameter of this builder and is captured by value, because run is called
    // after the builder has returned. commands is captured by reference and must still exist then.
    spec.run = [&commands, operation](ParsedCommand& parsed) {
        (commands.*operation)(parsed.words("efuse_name"));
    };
    return spec;
}

// The block and file words are checked during parsing but the file contents are read only in run.
// Between the two, claims needs no more than the file sizes.
CommandSpec burn_block_data(BaseCommands& commands, KovaEfusesBase& efuses) {
    CommandSpec spec{
        .name = "burn-block-data",
        .help =
            "Burn non-key data to EFUSE blocks. (Don't use this command to burn key data for "
            "Flash Encryption or LUMET Secure Boot V1, as the byte order of keys is swapped "
            "(use burn-key))."};
    // This local copy hides the function block_names above, which lists every block with its
    // aliases. Here just the names in BURN_BLOCK_DATA_NAMES count, and the callback below keeps
    // its own copy of them.
    const std::vector<std::string> block_names = efuses.BURN_BLOCK_DATA_NAMES;
    // Allows at most as many pairs as there are accepted names: with three names the limit handed
    // to tuple_groups is three pairs, that is six words.
    const std::optional<std::size_t> max_groups = block_names.size();
    spec.help += "\n\nAllowed options for BLOCK: [" + joined(block_names) + "].";
    const std::string metavar = tuple_metavar("<BLOCK> <DATAFILE>", max_groups);
    spec.positionals.push_back(Positional{
        "block_datafile",
        metavar,
        true,
        true,
        [metavar, max_groups, block_names](const std::vector<std::string>& words,
                                           ParsedCommand& parsed) {
            std::vector<std::vector<std::string>> groups;
            try {
                // Splits the flat word list into groups of two, so group[0] below is a block name
                // and group[1] its data file.
                groups = tuple_groups(words, 2, max_groups);
            } catch (const UsageError& error) {
                bad_value(metavar, error.what());
            }
            std::vector<std::string> blocks;
            std::vector<std::string> datafiles;
            for (const auto& group : groups) {
                // The comparison is exact, so a name in another letter case is refused. The error
                // lists the accepted names, and a suggestion follows on its own line when
                // did_you_mean finds one.
                if (std::find(block_names.begin(), block_names.end(), group[0]) ==
                    block_names.end()) {
                    const std::string hint = did_you_mean(group[0], block_names);
                    bad_value(metavar, "'" + group[0] + "' is not one of the block names [" +
                                           joined(block_names) + "]." +
                                           (hint.empty() ? "" : "\n" + hint));
                }
                // check_readable_file answers with the problem as text, and an empty string means
                // there is none. Testing here stops the line before a command burns anything for a
                // file that cannot be read.
                if (const std::string problem = cli::check_readable_file(group[1]);
                    !problem.empty()) {
                    bad_value(metavar, problem);
                }
                // The two lists run in parallel: blocks[i] takes its data from datafiles[i].
                // Anything that adds to, drops from or reorders one must do the same to the other.
                blocks.push_back(group[0]);
                datafiles.push_back(group[1]);
            }
            parsed.values.blocks = std::move(blocks);
            parsed.values.datafiles = std::move(datafiles);
        },
        {{.names = cli::name_list(block_names)}, {.files = true}}});
    spec.options.push_back(OptionSpec{.names = {"-o", "--offset"},
                                      .dest = "offset",
                                      .help = "Byte offset in the eFuse block.",
                                      .metavar = "INTEGER",
                                      .default_value = "0",
                                      .check = cli::check_integer,
                                      .callback = [](ParsedCommand& parsed) {
                                          // The text becomes a number here so that claims and run
                                          // share one converted offset. The "0" fallback repeats
                                          // default_value and must be changed along with it.
                                          parsed.values.offset = cli::integer_value(
                                              parsed.option("offset").value_or("0"));
                                      }});
    add_force_write_always(spec);
    spec.claims = [&efuses](const ParsedCommand& parsed) {
        std::vector<std::size_t> sizes;
        for (const std::string& path : parsed.values.datafiles) {
            std::error_code error;
            // The overload with an error_code reports failure without throwing. A size that cannot
            // be read is entered as 0, which keeps sizes in step with blocks; skipping the entry
            // would shift the sizes of the later files.
            const auto size = std::filesystem::file_size(path, error);
            sizes.push_back(error ? 0 : static_cast<std::size_t>(size));
        }
        return block_data_claims(efuses, parsed.values.blocks, sizes, parsed.values.offset);
    };
    spec.run = [&commands](ParsedCommand& parsed) {
        std::vector<Bytes> data;
        // The files are read in the order of the blocks, and all of them before burn_block_data is
        // called, so no burn starts while a file is still unread.
        for (const std::string& path : parsed.values.datafiles) {
            data.push_back(read_data_file(path));
        }
        commands.burn_block_data(parsed.values.blocks, data, parsed.values.offset);
    };
    return spec;
}

// BLOCK has no callback and stays a plain word, which claims and run fetch with front(); that
// relies on the argument being required. The bit numbers are converted during parsing.
CommandSpec burn_bit(BaseCommands& commands, KovaEfusesBase& efuses) {
    CommandSpec spec{.name = "burn-bit", .help = "Burn bit in the eFuse block."};
    spec.positionals.push_back(Positional{
        "block", "BLOCK", false, true, nullptr, {{.names = cli::name_list(block_names(efuses))}}});
    spec.positionals.push_back(Positional{
        "bit_number", "BIT_NUMBER...", true, true,
        [](const std::vector<std::string>& words, ParsedCommand& parsed) {
            std::vector<long long> bits;
            for (const std::string& word : words) {
                // The check comes first so that integer_value sees only words that passed it.
                // Order and repeats are kept: 3 3 5 is stored as {3, 3, 5}.
                if (const std::string problem = cli::check_integer(word); !problem.empty()) {
                    bad_value("BIT_NUMBER...", problem);
                }
                bits.push_back(cli::integer_value(word));
            }
            parsed.values.bit_numbers = std::move(bits);
        }});
    add_force_write_always(spec);
    spec.claims = [&efuses](const ParsedCommand& parsed) {
        return bit_claims(efuses, parsed.words("block").front(), parsed.values.bit_numbers);
    };
    spec.run = [&commands](ParsedCommand& parsed) {
        commands.burn_bit(parsed.words("block").front(), parsed.values.bit_numbers);
    };
    return spec;
}

CommandSpec dump(BaseCommands& commands) {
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
                                      .check = cli::check_writable_file,
                                      .takes_path = true});
    // Without --file-name the second argument is nullopt, which by the option's help means output
    // to the console.
    spec.run = [&commands](ParsedCommand& parsed) {
        commands.dump(parsed.option("format").value_or("default"),
                      path_option(parsed, "file_name"));
    };
    return spec;
}

CommandSpec summary(BaseCommands& commands, const cli::NameList& names) {
    CommandSpec spec{.name = "summary", .help = "Print human-readable summary of eFuse values."};
    // This argument is optional, unlike those of the burn and protect commands: without words, run
    // passes an empty list on to commands.summary.
    spec.positionals.push_back(
        Positional{"efuses_to_show", "", true, false, nullptr, {{.names = names}}});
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
                                      .check = cli::check_writable_file,
                                      .takes_path = true});
    // Once "-" has been reset to nullopt, commands.summary cannot tell it from a missing --file,
    // so both take the same path.
    spec.run = [&commands](ParsedCommand& parsed) {
        // "-" names standard output, as for any file argument of the command line.
        std::optional<std::filesystem::path> file = path_option(parsed, "file");
        if (file && *file == "-") file.reset();
        commands.summary(parsed.words("efuses_to_show"),
                         parsed.option("format").value_or("summary"), file);
    };
    return spec;
}

// run_station_line also depends on this command: its dry run executes "identify --format json"
// once for each port and uses the exit code to judge the port. Renaming the command or the json
// choice would break that check.
CommandSpec identify(BaseCommands& commands) {
    const std::string help =
        "Print the board's identity: chip and revision, factory MAC, unique id where the chip has "
        "one, and its security state (flash encryption, secure boot, download mode).";
    CommandSpec spec{.name = "identify", .help = help, .short_help = "Print the board's identity."};
    spec.options.push_back(text_or_json_format());
    spec.options.push_back(OptionSpec{
        .names = {"--require-identity"},
        .dest = "require_identity",
        .is_flag = true,
        .help = "Fail (exit code 2) when the identity is blank (factory MAC and unique id all "
                "zero)."});
    spec.run = [&commands](ParsedCommand& parsed) {
        commands.identify(parsed.option("format").value_or("text"),
                          parsed.flag("require_identity"));
    };
    return spec;
}

CommandSpec check_error(BaseCommands& commands) {
    CommandSpec spec{.name = "check-error", .help = "Checks eFuse errors."};
    spec.options.push_back(OptionSpec{.names = {"--recovery"},
                                      .dest = "recovery",
                                      .is_flag = true,
                                      .help = "Recovery of BLOCKs after encoding errors."});
    // do_not_confirm belongs to the run's context and is not an option of this command. Without a
    // context it counts as not given.
    spec.run = [&commands](ParsedCommand& parsed) {
        commands.check_error(parsed.flag("recovery"),
                             parsed.ctx != nullptr && parsed.ctx->do_not_confirm);
    };
    return spec;
}

CommandSpec adc_info(BaseCommands& commands) {
    const std::string help = "Display information about ADC calibration data stored in eFuse.";
    CommandSpec spec{.name = "adc-info", .help = help, .short_help = help};
    spec.run = [&commands](ParsedCommand&) { commands.adc_info(); };
    return spec;
}

CommandSpec burn_custom_mac(BaseCommands& commands, KovaEfusesBase& efuses) {
    // The block number is looked up because it depends on the chip's field table. If CUSTOM_MAC
    // lies in block 3 the help says BLOCK3; where the set has no such field it says BLOCK? and the
    // command is still built.
    std::string block = "?";
    if (const EfuseFieldBase* mac = efuses.find_field("CUSTOM_MAC")) {
        block = std::to_string(mac->block);
    }
    CommandSpec spec{.name = "burn-custom-mac",
                     .help = "Burn a 48-bit Custom MAC address to EFUSE,BLOCK" + block +
                             ". Mac address should be given in hexadecimal format with bytes "
                             "separated by colons (e.g. AA:CD:EF:01:02:03).",
                     .short_help = "Burn a 48-bit Custom MAC address."};
    spec.positionals.push_back(
        Positional{"mac", "MAC", false, true,
                   [&efuses](const std::vector<std::string>& words, ParsedCommand& parsed) {
                       // Converting during parsing means that run receives finished bytes, and
                       // that an address the conversion rejects ends the line before the command
                       // runs.
                       parsed.values.mac = _convert_mac_to_bytes(efuses, words.front());
                   }});
    add_force_write_always(spec);
    // The field is fixed, so the parsed line is ignored; the name must match the one looked up for
    // the help above.
    spec.claims = [&efuses](const ParsedCommand&) { return field_claims(efuses, {"CUSTOM_MAC"}); };
    spec.run = [&commands](ParsedCommand& parsed) { commands.burn_custom_mac(parsed.values.mac); };
    return spec;
}

CommandSpec get_custom_mac(BaseCommands& commands) {
    CommandSpec spec{.name = "get-custom-mac", .help = "Get the 48-bit Custom MAC Address."};
    spec.run = [&commands](ParsedCommand&) { commands.get_custom_mac(); };
    return spec;
}

}  // namespace

void add_shared_commands(cli::Group& group, BaseCommands& commands) {
    KovaEfusesBase& efuses = commands.efuse_set("add_cli_commands");
    // The field names, made once for the commands that offer them.
    cli::NameList fields;
    // Makes the list on the first call and returns the same handle afterwards, so a run that wants
    // none of these commands never walks the fields. It refers to the local variable fields, so
    // the makers below must be called before this function returns.
    const auto field_list = [&fields, &efuses]() -> const cli::NameList& {
        if (!fields) fields = cli::name_list(field_names(efuses));
        return fields;
    };
    group.add_command_if_wanted("burn-efuse",
                                [&] { return burn_efuse(commands, efuses, field_list()); });
    group.add_command_if_wanted("read-protect-efuse", [&] {
        // The member pointer chosen here is what separates this command from write-protect-efuse
        // below; swapping the two would still compile, as both have the same signature.
        return protect_efuse(commands, field_list(), &BaseCommands::read_protect_efuse,
                             "read-protect-efuse",
                             "Disable readback for the selected eFuse with the specified name.",
                             "Disable readback for the eFuse.");
    });
    group.add_command_if_wanted("write-protect-efuse", [&] {
        return protect_efuse(commands, field_list(), &BaseCommands::write_protect_efuse,
                             "write-protect-efuse",
                             "Disable writing to the eFuse with the specified name.",
                             "Disable writing to the eFuse.");
    });
    group.add_command_if_wanted("burn-block-data",
                                [&] { return burn_block_data(commands, efuses); });
    group.add_command_if_wanted("burn-bit", [&] { return burn_bit(commands, efuses); });
    group.add_command_if_wanted("dump", [&] { return dump(commands); });
    group.add_command_if_wanted("summary", [&] { return summary(commands, field_list()); });
    group.add_command_if_wanted("check-error", [&] { return check_error(commands); });
    group.add_command_if_wanted("identify", [&] { return identify(commands); });
    group.add_command_if_wanted("adc-info", [&] { return adc_info(commands); });
    group.add_command_if_wanted("burn-custom-mac",
                                [&] { return burn_custom_mac(commands, efuses); });
    group.add_command_if_wanted("get-custom-mac", [&] { return get_custom_mac(commands); });
}

void cli::add_cli_commands(Group& group, BaseCommands& commands) {
    // Tested before anything is registered, so a failure leaves the group unchanged. The builders
    // read field and block names from the set at once, hence the need for it here and not just
    // when a command runs.
    if (!commands.efuses) {
        throw FatalError("To initialize the CLI commands, you need to call get_efuses() first.");
    }
    add_shared_commands(group, commands);
    add_key_commands(group, commands);
    add_flash_voltage_command(group, commands);
    add_manifest_commands(group, commands);
    add_provision_command(group, commands);
}

}  // namespace orvex
