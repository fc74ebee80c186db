/*
 * Describes the commands that export a chip's state as a manifest, burn one and verify a board
 * against one. Each builder returns a spec whose run callback passes the parsed values on, to the
 * command set or, for verifying, to the provision code. The callbacks refer to the command set,
 * which must outlive the specs. A separate function tells from the raw words of a command whether
 * an export will occupy standard output.
 */
#include "cli/manifest_commands.h"

#include <filesystem>
#include <optional>

#include "cli/chain.h"
#include "cli/command.h"
#include "cli/context.h"
#include "cli/group.h"
#include "cli/param_types.h"
#include "cli/shared_options.h"
#include "efuse/model/kova_efuses_base.h"
#include "ops/base_commands.h"
#include "provision/verify_board.h"

namespace orvex {
namespace {

using cli::CommandSpec;
using cli::OptionSpec;
using cli::ParsedCommand;

CommandSpec export_config(BaseCommands& commands) {
    CommandSpec spec{
        .name = "export-config",
        .help =
            "Write the chip's eFuse state as a manifest that apply-config takes: the chip "
            "family, every field that is not blank, the keys with their purposes (never key "
            "bytes) and the custom MAC. Read-protected values are left out.",
        .short_help = "Write the chip's eFuse state as a manifest."};
    spec.options.push_back(
        OptionSpec{.names = {"--all"},
                   .dest = "all",
                   .is_flag = true,
                   .help = "Write every field and key block, as a template to edit."});
    spec.options.push_back(
        OptionSpec{.names = {"--file"},
                   .dest = "file",
                   .help = "File to save the manifest to. Without it, or with '-', the manifest "
                           "goes to standard output alone and every other line to standard error.",
                   .metavar = "FILENAME",
                   .check = cli::check_writable_file,
                   .takes_path = true});
    spec.run = [&commands](ParsedCommand& parsed) {
        std::optional<std::filesystem::path> file;
        // Both a missing --file and "-" leave `file` empty, which stands for standard output.
        // exports_to_standard_output has to judge the same way from the raw words.
        if (const auto text = parsed.option("file"); text && *text != "-") file = *text;
        commands.export_config(parsed.flag("all"), file);
    };
    return spec;
}

// "-" is standard input, which then cannot also give the confirmation: such a run must not ask
// for one.
void check_confirmation_source(const std::string& word, const ParsedCommand& parsed) {
    if (word != "-") return;
    // Without a context or an eFuse set there are no settings to look at, and the word passes.
    const KovaEfusesBase* efuses = parsed.ctx != nullptr ? parsed.ctx->efuses : nullptr;
    // Either setting is enough to let "-" through: with do_not_confirm nothing is asked, and a dry
    // run burns nothing.
    if (efuses != nullptr && !efuses->do_not_confirm && !efuses->dry_run) {
        bad_value("MANIFEST",
                  "'-' reads the manifest from standard input, which then cannot give the "
                  "confirmation: add --do-not-confirm, or --dry-run to see what would be burned.");
    }
}

CommandSpec apply_config(BaseCommands& commands) {
    CommandSpec spec{
        .name = "apply-config",
        .help =
            "Burn the eFuse state a manifest describes. The whole manifest is checked first "
            "and every problem is reported with its line; then one table shows each entry's "
            "current and new value, one confirmation burns the changes (protection bits "
            "last), and the chip is read back and compared with the manifest. '-' reads the "
            "manifest from standard input (paths in it are relative to the current folder; "
            "give --do-not-confirm or --dry-run then).",
        .short_help = "Burn the eFuse state a manifest describes."};
    // The extra check runs while the line is parsed, so a run that could not be confirmed is
    // refused before apply_config starts.
    spec.positionals.push_back(
        manifest_argument(ManifestSource::file_or_standard_input, check_confirmation_source));
    spec.run = [&commands](ParsedCommand& parsed) {
        commands.apply_config(parsed.values.manifest);
    };
    return spec;
}

CommandSpec verify_config(BaseCommands& commands) {
    CommandSpec spec{
        .name = "verify-config",
        .help =
            "Check, burning nothing, that the board holds what a manifest describes and, with "
            "--records, what the record store recorded of this board (found by its identity): "
            "its values of the store's pools, the fields and keys its records say were burned "
            "(a key's purpose and, where its block can be read, its SHA-256 fingerprint) and "
            "that its last attempt ended well. One row per check; exit code 2 when anything "
            "differs, each difference named. '-' reads the manifest from standard input.",
        .short_help = "Check the board against a manifest and its record (burns nothing)."};
    // No check of the confirmation source is passed here, because this command burns nothing and
    // so asks for no confirmation.
    spec.positionals.push_back(manifest_argument(ManifestSource::file_or_standard_input));
    spec.options.push_back(
        OptionSpec{.names = {"--records"},
                   .dest = "records",
                   .help = "The record store to compare the board's record with: an SQLite "
                           "database file, or a postgresql:// URL. Without it only the manifest "
                           "is compared, and its per-board values are not checked.",
                   .metavar = "STORE",
                   .envvar = "ORVEX_RECORDS",
                   .takes_path = true});
    spec.options.push_back(text_or_json_format());
    spec.run = [&commands](ParsedCommand& parsed) {
        std::optional<std::string> store = parsed.option("records");
        // An empty store name counts as none, so that only the manifest is compared instead of a
        // store with an empty name being opened.
        if (store && store->empty()) store.reset();
        provision::verify_config(commands, parsed.values.manifest, store,
                                 parsed.option("format").value_or("text"));
    };
    return spec;
}

}  // namespace

// Works on the words of one command, its name first, before they are parsed into options.
// "export-config --all" and "export-config --file -" give true; "export-config --file=out" and any
// other command give false.
bool exports_to_standard_output(const std::vector<std::string>& group) {
    if (group.empty() || cli::command_name(group.front()) != "export-config") return false;
    for (std::size_t i = 1; i < group.size(); ++i) {
        const std::string& word = group[i];
        // Words after "--" are not options, so a --file there does not count and the answer is
        // that of a line without one.
        if (word == "--") break;
        // The first --file decides. If it is the last word and has no value, the answer is false.
        if (word == "--file") return i + 1 < group.size() && group[i + 1] == "-";
        // rfind with position 0 can match only at the start of the word, so this is a prefix test.
        if (word.rfind("--file=", 0) == 0) return word == "--file=-";
    }
    return true;
}

void add_manifest_commands(cli::Group& group, BaseCommands& commands) {
    // The test comes first so that a spec is built only for a command the group wants.
    if (group.wants("export-config")) group.add_command(export_config(commands));
    if (group.wants("apply-config")) group.add_command(apply_config(commands));
    if (group.wants("verify-config")) group.add_command(verify_config(commands));
}

}  // namespace orvex
