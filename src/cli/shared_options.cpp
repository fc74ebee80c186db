/*
 * Supplies the options and the MANIFEST argument that several commands have in common, so that
 * their names, help and checks stay the same everywhere. Some are plain descriptions whose value
 * the command reads itself; others carry a callback that acts during parsing, by changing the
 * eFuse set, the run's context or the parsed values. Those callbacks tolerate a missing context.
 */
#include "cli/shared_options.h"

#include "cli/context.h"
#include "cli/param_types.h"
#include "efuse/model/kova_efuses_base.h"
#include "ops/base_commands.h"

namespace orvex {

void add_force_write_always(cli::CommandSpec& spec) {
    spec.options.push_back(cli::OptionSpec{
        .names = {"--force-write-always"},
        .dest = "force_write_always",
        .is_flag = true,
        .help = "Write the eFuse even if it looks like it's already been written, or is write "
                "protected. Note that this option can't disable write protection, or clear any "
                "bit which has already been set.",
        .callback = [](cli::ParsedCommand& parsed) {
            // Without a context, a command set or an eFuse set there is nowhere to keep the flag,
            // and it is skipped. Otherwise it is assigned, not merged, so a later call of this
            // callback replaces what an earlier one stored.
            if (parsed.ctx != nullptr && parsed.ctx->commands != nullptr &&
                parsed.ctx->commands->efuses) {
                parsed.ctx->commands->efuses->force_write_always =
                    parsed.flag("force_write_always");
            }
        }});
}

void add_show_sensitive_info_option(cli::CommandSpec& spec) {
    spec.options.push_back(cli::OptionSpec{
        .names = {"--show-sensitive-info"},
        .dest = "show_sensitive_info",
        .is_flag = true,
        .help = "Show the key bytes to be burned, and the contents of key blocks in debugging "
                "output (exposes secret keys on the screen and in any log of the run). Only this "
                "option shows them: --debug keeps them masked.",
        .callback = [](cli::ParsedCommand& parsed) {
            bool value = parsed.flag("show_sensitive_info");
            if (parsed.ctx != nullptr) {
                // Only the option itself, here or on an earlier command of the line, shows keys.
                value = value || parsed.ctx->show_sensitive_info_entry;
                // Makes the choice last for the rest of the line: if one command gave the option,
                // the next finds true here even when its own flag is false. The eFuse set is
                // likewise only ever switched on, never back off.
                parsed.ctx->show_sensitive_info_entry = value;
                if (value && parsed.ctx->efuses != nullptr) {
                    parsed.ctx->efuses->show_sensitive_info = true;
                }
            }
            // Overwrites the command's own option with the merged result, so a command that reads
            // it sees true even if the option was given earlier on the line.
            parsed.options["show_sensitive_info"] = value ? "true" : "false";
        }});
}

// Both flags are negative: leaving them out keeps protection on, and giving one asks for that
// protection to be skipped. They have no callback, so the command must read them by dest.
void protect_options(cli::CommandSpec& spec) {
    spec.options.push_back(cli::OptionSpec{
        .names = {"--no-write-protect"},
        .dest = "no_write_protect",
        .is_flag = true,
        .help = "Disable write-protecting of the key. The key remains writable. (The keys use the "
                "RS coding scheme that does not support post-write data changes. Forced write can "
                "damage RS encoding bits.) The write-protecting of keypurposes does not depend on "
                "the option, it will be set anyway."});
    spec.options.push_back(cli::OptionSpec{
        .names = {"--no-read-protect"},
        .dest = "no_read_protect",
        .is_flag = true,
        .help = "Disable read-protecting of the key. The key remains readable software."});
}

cli::Positional manifest_argument(
    ManifestSource source,
    std::function<void(const std::string& word, const cli::ParsedCommand& parsed)> also) {
    return cli::Positional{
        "manifest",
        "MANIFEST",
        false,
        true,
        [source, also](const std::vector<std::string>& words, cli::ParsedCommand& parsed) {
            const std::string& word = words.front();
            // "-" escapes the file check only where standard input is allowed. With
            // ManifestSource::file it is tested like any other file name.
            if (word != "-" || source == ManifestSource::file) {
                const std::string problem = cli::check_readable_file(word);
                if (!problem.empty()) bad_value("MANIFEST", problem);
            }
            // The extra check runs after the readability test, so it can count on a file that
            // passed, and before the word is stored, so a throw leaves parsed.values.manifest
            // untouched. It is empty by default, hence the test.
            if (also) also(word, parsed);
            parsed.values.manifest = word;
        },
        {{.files = true}}};
}

// identify repeats "text" as its own fallback when it reads this option, so a new default has to
// be changed there too.
cli::OptionSpec text_or_json_format() {
    return cli::OptionSpec{.names = {"--format"},
                           .dest = "format",
                           .help = "Select the output format.",
                           .default_value = "text",
                           .show_default = true,
                           .choices = {"text", "json"}};
}

}  // namespace orvex
