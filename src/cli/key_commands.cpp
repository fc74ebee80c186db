/*
 * Builds the command specs for burning keys and key digests and registers them in one of three
 * forms, chosen by the chip's traits. Work is split between two phases: the positional callbacks
 * check the words of a line and store block names, paths and purposes in the ParsedCommand, and
 * the claims and run callbacks read them back from there. The contents of key files are read only
 * in run. The claims and run callbacks hold references to the command set, and some to its traits,
 * so both must outlive the registered specs.
 */
#include "cli/key_commands.h"

#include <algorithm>
#include <string>
#include <vector>

#include "cli/context.h"
#include "cli/group.h"
#include "cli/param_types.h"
#include "cli/shared_options.h"
#include "cli/usage_error.h"
#include "core/closest_names.h"
#include "efuse/model/efuse_block_base.h"
#include "efuse/model/kova_efuses_base.h"
#include "ops/base_commands.h"
#include "sign/key_file.h"
#include "sign/public_key_digest.h"

namespace orvex {
namespace {

using cli::CommandSpec;
using cli::KeyGroups;
using cli::ParsedCommand;
using cli::Positional;

// The groups of a key command, split into its lists.
// Refuses a word that is none of `choices`, with the closest of them.
void check_one_of(const std::string& metavar, const std::vector<std::string>& choices,
                  const std::string& word) {
    // The comparison is exact, so case matters, and an empty list refuses every word. The callers
    // go straight on to use the word, so they count on bad_value not returning.
    if (std::find(choices.begin(), choices.end(), word) != choices.end()) return;
    const std::string hint = did_you_mean(word, choices);
    // The hint gets a line of its own, and without a close name the message simply ends after the
    // list.
    bad_value(metavar, "'" + word + "' is not one of [" + joined(choices) + "]." +
                           (hint.empty() ? "" : "\n" + hint));
}

// The entries stand in the order of the words of one group: block, file, purpose. Without purposes
// there are two entries, which matches the group size key_groups uses in that case.
std::vector<cli::WordCompletion> key_group_completion(const cli::NameList& blocks,
                                                      const cli::NameList& purposes) {
    std::vector<cli::WordCompletion> words = {{.names = blocks}, {.files = true}};
    if (purposes) words.push_back({.names = purposes});
    return words;
}

// The positional argument of groups "<BLOCK> <KEYFILE> [<KEYPURPOSE>]", checked while the line is
// parsed: a block and a purpose from their lists, a key file that can be read.
// Without `purposes` (null) a group has no purpose.
Positional key_groups(const cli::NameList& blocks, const cli::NameList& purposes,
                      std::size_t max_groups, bool required,
                      const cli::NameList& offered_blocks = nullptr) {
    // Whether `purposes` is null decides the metavar, the argument's name, the group size in the
    // callback and the completion. These have to agree, or the usage line would show another group
    // than the one parsed.
    const std::string metavar = tuple_metavar(
        purposes ? "<BLOCK> <KEYFILE> <KEYPURPOSE>" : "<BLOCK> <KEYFILE>", max_groups);
    const std::string name = purposes ? "block_keyfile_keypurpose" : "block_keyfile";
    // The callback runs after this function has returned, so it captures the metavar, the lists
    // and the limit by value. It checks against `blocks`, while `offered_blocks` goes only to the
    // completion.
    return Positional{name,
                      metavar,
                      true,
                      required,
                      [metavar, blocks, purposes, max_groups](const std::vector<std::string>& words,
                                                              ParsedCommand& parsed) {
                          // The words are cut into groups of three, or two without purposes. For
                          // example B1 f1 P1 B2 f2 P2 gives blocks {B1, B2}, keyfiles {f1, f2} and
                          // purposes {P1, P2}.
                          std::vector<std::vector<std::string>> groups;
                          try {
                              // An error of the split is raised again through bad_value, so that
                              // it names this argument like the other refusals below.
                              groups = tuple_groups(words, purposes ? 3 : 2, max_groups);
                          } catch (const UsageError& error) {
                              bad_value(metavar, error.what());
                          }
                          KeyGroups out;
                          for (const auto& group : groups) {
                              // The checks follow the order of the words, group by group, so the
                              // first wrong word of the line is the one reported.
                              check_one_of(metavar, *blocks, group[0]);
                              if (const std::string problem = cli::check_readable_file(group[1]);
                                  !problem.empty()) {
                                  bad_value(metavar, problem);
                              }
                              // The lists run in parallel: index i of each belongs to group i.
                              // Everything that reads them relies on this, so a group must be
                              // added to all of them or to none.
                              out.blocks.push_back(group[0]);
                              out.keyfiles.push_back(group[1]);
                              // Without purposes `out.purposes` stays empty instead of being
                              // padded, so it must not be indexed alongside the blocks in that
                              // form.
                              if (purposes) {
                                  check_one_of(metavar, *purposes, group[2]);
                                  out.purposes.push_back(group[2]);
                              }
                          }
                          // Stored only after every group has passed, so a refused line leaves no
                          // half-filled groups in `parsed`.
                          parsed.values.key_groups = std::move(out);
                      },
                      key_group_completion(offered_blocks ? offered_blocks : blocks, purposes)};
}

// The reference points into `parsed`, so it is valid only as long as that object is and its groups
// are not assigned again.
const KeyGroups& groups_of(const ParsedCommand& parsed) {
    return parsed.values.key_groups;
}

// Gives one KeyFile per path in the same order, so that file i belongs to block i of the same
// groups. A path given twice is read twice and not merged.
std::vector<sign::KeyFile> read_key_files(const std::vector<std::string>& paths) {
    std::vector<sign::KeyFile> files;
    for (const std::string& path : paths) files.push_back(sign::read_key_file(path));
    return files;
}

// Reading the flag says so when secrets stay hidden.
bool show_sensitive_info(const ParsedCommand& parsed) {
    // The run's context decides when there is one; the command's own option counts only for a line
    // parsed without a context.
    return parsed.ctx != nullptr ? parsed.ctx->show_sensitive_info()
                                 : parsed.flag("show_sensitive_info");
}

// The empty lines make separate paragraphs, which the help's text wrapping keeps. The block list
// shows every block the parser accepts, also those that completion does not offer.
std::string help_text(std::string_view first, const std::vector<std::string>& blocks,
                      const std::vector<std::string>& purposes) {
    return std::string(first) + "\n\nBlock is one of: [" + joined(blocks) +
           "]\n\nKey purpose is one of: [" + joined(purposes) + "]";
}

// The chip's first paragraph of burn-key-digest's help, then which keys the digest takes, which
// the chip's own text does not tell in full.
std::string digest_help(const KeyCommandsTraits& traits) {
    return std::string(traits.digest_help) + " " + sign::digest_key_forms();
}

// For the forms whose run callback reads the flags no_write_protect and no_read_protect
// separately. The classic forms do not use it, as they have the single --no-protect-key instead.
void key_options(CommandSpec& spec) {
    protect_options(spec);
    add_force_write_always(spec);
    add_show_sensitive_info_option(spec);
}

// A limit of 0 in the traits means one group per block: with 0 and six blocks it is 6, with 3 it
// is 3 whatever the number of blocks.
std::size_t max_groups(const KeyCommandsTraits& traits, const std::vector<std::string>& blocks) {
    return traits.max_key_groups != 0 ? traits.max_key_groups : blocks.size();
}

// The key-file argument of the commands that take one public key.
Positional one_key_file() {
    // The callback looks at words.front() alone, so it needs at least one word; the argument is
    // marked as required for that. It stores just the path, and key_file_of reads the file when
    // the command runs.
    return Positional{"keyfile",
                      "KEYFILE",
                      false,
                      true,
                      [](const std::vector<std::string>& words, ParsedCommand& parsed) {
                          if (const std::string problem = cli::check_readable_file(words.front());
                              !problem.empty()) {
                              bad_value("KEYFILE", problem);
                          }
                          parsed.values.keyfile = words.front();
                      },
                      {{.files = true}}};
}

sign::KeyFile key_file_of(const ParsedCommand& parsed) {
    return sign::read_key_file(parsed.values.keyfile);
}

// burn-key (or, with `digest`, burn-key-digest) over groups of block, key file and purpose;
// completion offers the `offered_blocks`.
CommandSpec key_group_command(BaseCommands& commands, const KeyCommandsTraits& traits,
                              const cli::NameList& blocks, bool digest,
                              const cli::NameList& offered_blocks) {
    // burn-key-digest accepts only digest purposes, so its help lists only them.
    const std::vector<std::string>& purposes =
        digest ? traits.purposes->DIGEST_KEY_PURPOSES() : traits.purposes->KEY_PURPOSES_NAME();
    CommandSpec spec{
        .name = digest ? "burn-key-digest" : "burn-key",
        .help = help_text(digest ? digest_help(traits) : std::string(traits.burn_key_help), *blocks,
                          purposes),
        .short_help = std::string(digest ? traits.digest_short_help : traits.burn_key_short_help)};
    // The half-block chip's burn-key groups are optional; a line without any is refused when it
    // runs.
    const bool required = digest || traits.form != KeyBurnForm::half_block;
    // Any name in `blocks` is accepted, and the group limit is counted from that full list too;
    // the shorter `offered_blocks` narrows completion only.
    spec.positionals.push_back(key_groups(blocks, cli::name_list(purposes),
                                          max_groups(traits, *blocks), required, offered_blocks));
    key_options(spec);
    // The claims come from the block names and purposes of the line, so no key file is opened to
    // work them out.
    spec.claims = [&commands, &traits](const ParsedCommand& parsed) {
        const KeyGroups& groups = groups_of(parsed);
        return key_claims(commands.efuse_set("burn-key"), traits, groups.blocks, groups.purposes);
    };
    // All key files are read before the command set is called, so a file that fails to read stops
    // the command before any of its groups is handed over, not halfway through them.
    spec.run = [&commands, digest](ParsedCommand& parsed) {
        const KeyGroups& groups = groups_of(parsed);
        const std::vector<sign::KeyFile> files = read_key_files(groups.keyfiles);
        const bool no_write_protect = parsed.flag("no_write_protect");
        const bool no_read_protect = parsed.flag("no_read_protect");
        if (digest) {
            commands.burn_key_digest(groups.blocks, files, groups.purposes, no_write_protect,
                                     no_read_protect, show_sensitive_info(parsed));
        } else {
            commands.burn_key(groups.blocks, files, groups.purposes, no_write_protect,
                              no_read_protect, show_sensitive_info(parsed));
        }
    };
    return spec;
}

// The line names no block and no purpose here, so the claims callback ignores the parsed line and
// works from the eFuse set and the traits alone.
CommandSpec one_file_burn_key_digest(BaseCommands& commands, const KeyCommandsTraits& traits) {
    CommandSpec spec{.name = "burn-key-digest",
                     .help = digest_help(traits),
                     .short_help = std::string(traits.digest_short_help)};
    spec.positionals.push_back(one_key_file());
    key_options(spec);
    spec.claims = [&commands, &traits](const ParsedCommand&) {
        return one_digest_claims(commands.efuse_set("burn-key-digest"), traits);
    };
    spec.run = [&commands](ParsedCommand& parsed) {
        commands.burn_key_digest(key_file_of(parsed), parsed.flag("no_write_protect"),
                                 parsed.flag("no_read_protect"), show_sensitive_info(parsed));
    };
    return spec;
}

// The help is a parameter because the same flag lifts different protections: read and write
// protection for a key, write protection alone for a digest.
cli::OptionSpec no_protect_key(const std::string& help) {
    return cli::OptionSpec{
        .names = {"--no-protect-key"}, .dest = "no_protect_key", .is_flag = true, .help = help};
}

CommandSpec classic_burn_key(BaseCommands& commands, const KeyCommandsTraits& traits,
                             const cli::NameList& blocks) {
    CommandSpec spec{.name = "burn-key",
                     .help = std::string(traits.burn_key_help) + "\n\nBlock is one of: [" +
                             joined(*blocks) + "]",
                     .short_help = std::string(traits.burn_key_short_help)};
    // Null purposes make groups of two words, block and key file. Leaving out the offered blocks
    // makes completion offer every block that is accepted.
    spec.positionals.push_back(key_groups(blocks, nullptr, max_groups(traits, *blocks), true));
    spec.options.push_back(no_protect_key(
        "Disable the default read- and write-protection of the key. If this option is not set, "
        "once the key is flashed it cannot be read back or changed."));
    add_force_write_always(spec);
    add_show_sensitive_info_option(spec);
    // The purposes passed on are empty because this form never parses any.
    spec.claims = [&commands, &traits](const ParsedCommand& parsed) {
        return key_claims(commands.efuse_set("burn-key"), traits, groups_of(parsed).blocks, {});
    };
    spec.run = [&commands](ParsedCommand& parsed) {
        const KeyGroups& groups = groups_of(parsed);
        commands.burn_key(groups.blocks, read_key_files(groups.keyfiles),
                          parsed.flag("no_protect_key"), show_sensitive_info(parsed));
    };
    return spec;
}

CommandSpec classic_burn_key_digest(BaseCommands& commands, const KeyCommandsTraits& traits) {
    CommandSpec spec{.name = "burn-key-digest",
                     .help = digest_help(traits),
                     .short_help = std::string(traits.digest_short_help)};
    spec.positionals.push_back(one_key_file());
    spec.options.push_back(no_protect_key(
        "Disable the default write-protection of the key digest. If this option is not set, "
        "once the key is flashed it cannot be changed."));
    add_force_write_always(spec);
    add_show_sensitive_info_option(spec);
    spec.claims = [&commands, &traits](const ParsedCommand&) {
        return one_digest_claims(commands.efuse_set("burn-key-digest"), traits);
    };
    spec.run = [&commands](ParsedCommand& parsed) {
        // Reading the run's flag gives the note when keys stay hidden; the option's own value
        // already holds --debug and earlier commands.
        if (parsed.ctx != nullptr) parsed.ctx->show_sensitive_info();
        // The arguments stand in the same order as in one_file_burn_key_digest: write protection,
        // read protection, sensitive info. This form has no option for read protection, so it
        // passes a fixed false there.
        commands.burn_key_digest(key_file_of(parsed), parsed.flag("no_protect_key"), false,
                                 parsed.flag("show_sensitive_info"));
    };
    return spec;
}

// The names of the blocks a key goes into: those with a key-purpose field (the others are
// refused when the key is burned).
cli::NameList key_block_names(KovaEfusesBase& efuses) {
    std::vector<std::string> names;
    // The order of BLOCKS_FOR_KEYS is kept. A name without an index is skipped, and the test on
    // `id` asks whether there is an index at all, so index 0 counts like any other.
    for (const std::string& name : efuses.BLOCKS_FOR_KEYS) {
        const std::optional<int> id = efuses.get_index_block_by_name(name);
        if (id && efuses.blocks.at(static_cast<std::size_t>(*id))->key_purpose_name) {
            names.push_back(name);
        }
    }
    return cli::name_list(std::move(names));
}

}  // namespace

void add_key_commands(cli::Group& group, BaseCommands& commands) {
    // A command set without key traits gets neither command. The test after it keeps a group that
    // wants neither from asking for the eFuse set and building the name lists.
    if (commands.key_commands == nullptr) return;
    if (!group.wants("burn-key") && !group.wants("burn-key-digest")) return;
    const KeyCommandsTraits& traits = *commands.key_commands;
    const cli::NameList blocks =
        cli::name_list(commands.efuse_set("add_cli_commands").BLOCKS_FOR_KEYS);
    // The builders passed to the group capture local variables by reference, so the group has to
    // call them before this function returns. The specs they give back may be kept, as their
    // callbacks copy the lists and refer only to the command set and its traits.
    switch (traits.form) {
        case KeyBurnForm::key_purpose_blocks: {
            const cli::NameList key_blocks =
                key_block_names(commands.efuse_set("add_cli_commands"));
            group.add_command_if_wanted("burn-key", [&] {
                return key_group_command(commands, traits, blocks, false, key_blocks);
            });
            group.add_command_if_wanted("burn-key-digest", [&] {
                return key_group_command(commands, traits, blocks, true, key_blocks);
            });
            break;
        }
        // Here burn-key takes the same groups as the form above, though none has to be given,
        // while burn-key-digest takes a single key file and no block.
        case KeyBurnForm::half_block:
            group.add_command_if_wanted("burn-key", [&] {
                return key_group_command(commands, traits, blocks, false, blocks);
            });
            group.add_command_if_wanted("burn-key-digest",
                                        [&] { return one_file_burn_key_digest(commands, traits); });
            break;
        case KeyBurnForm::classic:
            group.add_command_if_wanted("burn-key",
                                        [&] { return classic_burn_key(commands, traits, blocks); });
            group.add_command_if_wanted("burn-key-digest",
                                        [&] { return classic_burn_key_digest(commands, traits); });
            break;
    }
}

}  // namespace orvex
