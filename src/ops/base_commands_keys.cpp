// The command set's key operations: each hands the eFuse set to the operation of the chip's form.
#include "core/fatal_error.h"
#include "ops/base_commands.h"
#include "ops/burn_key.h"
#include "ops/burn_key_forms.h"

namespace orvex {
namespace {

// Throws for a chip without key traits. The callers run this before efuse_set(), so an unsupported
// chip is reported as such even when no set has been built.
const KeyCommandsTraits& key_traits(const BaseCommands& commands, const std::string& operation) {
    if (commands.key_commands == nullptr) {
        throw FatalError(operation + " is not supported for this chip");
    }
    return *commands.key_commands;
}

// Digests, when given, take the place of the key files as the data to burn. List lengths are not
// compared here.
KeyEntries entries_of(const std::vector<std::string>& blocks,
                      const std::vector<sign::KeyFile>& keyfiles,
                      const std::vector<std::string>& keypurposes,
                      const std::optional<std::vector<Bytes>>& digest) {
    KeyEntries entries{blocks, keyfiles, keypurposes};
    if (digest) {
        // Emptied first so that digests replace key files instead of joining them: two key files
        // and one digest leave one data item. A digest list that is present but empty leaves none.
        entries.datafiles.clear();
        for (const Bytes& bytes : *digest) entries.datafiles.push_back({"digest", bytes});
    }
    return entries;
}

}  // namespace

// Serves the chips whose keys are burned with a purpose; the traits' form picks the operation. The
// classic form has its own overload without purposes.
void BaseCommands::burn_key(const std::vector<std::string>& blocks,
                            const std::vector<sign::KeyFile>& keyfiles,
                            const std::vector<std::string>& keypurposes, bool no_write_protect,
                            bool no_read_protect, bool show_sensitive_info,
                            const std::optional<std::vector<Bytes>>& digest) {
    const KeyCommandsTraits& traits = key_traits(*this, "burn_key");
    const KeyBurnOptions options{no_write_protect, no_read_protect, show_sensitive_info};
    KeyEntries entries = entries_of(blocks, keyfiles, keypurposes, digest);
    switch (traits.form) {
        // Inside a member function the plain name burn_key finds the member overloads, so the free
        // function has to be called with its namespace.
        case KeyBurnForm::key_purpose_blocks:
            ::orvex::burn_key(efuse_set("burn_key"), traits, std::move(entries), options);
            return;
        case KeyBurnForm::half_block:
            burn_key_half_block(efuse_set("burn_key"), traits, std::move(entries), options);
            return;
        // Leaves the switch for the error below. With every form listed and no default, a compiler
        // can warn when a new form is added but not handled.
        case KeyBurnForm::classic:
            break;
    }
    throw FatalError("burn_key with key purposes is not supported for this chip");
}

// Takes blocks and purposes, so only the key_purpose_blocks form is accepted. The other two forms
// go through the overload that takes a single key file.
void BaseCommands::burn_key_digest(const std::vector<std::string>& blocks,
                                   const std::vector<sign::KeyFile>& keyfiles,
                                   const std::vector<std::string>& keypurposes,
                                   bool no_write_protect, bool no_read_protect,
                                   bool show_sensitive_info) {
    const KeyCommandsTraits& traits = key_traits(*this, "burn_key_digest");
    if (traits.form != KeyBurnForm::key_purpose_blocks) {
        throw FatalError("burn_key_digest with blocks and purposes is not supported for this chip");
    }
    ::orvex::burn_key_digest(efuse_set("burn_key_digest"), traits,
                             KeyEntries{blocks, keyfiles, keypurposes},
                             {no_write_protect, no_read_protect, show_sensitive_info});
}

// Counterpart of the overload with purposes: only the classic form is accepted, and one
// no_protect_key flag stands in place of separate read and write flags.
void BaseCommands::burn_key(const std::vector<std::string>& blocks,
                            const std::vector<sign::KeyFile>& keyfiles, bool no_protect_key,
                            bool show_sensitive_info) {
    const KeyCommandsTraits& traits = key_traits(*this, "burn_key");
    if (traits.form != KeyBurnForm::classic) {
        throw FatalError("burn_key without key purposes is not supported for this chip");
    }
    burn_key_classic(efuse_set("burn_key"), traits, blocks, keyfiles, no_protect_key,
                     show_sensitive_info);
}

// The caller names no block here; the operation receives just the key file. That suits the
// half_block and classic forms, while key_purpose_blocks needs the other overload.
void BaseCommands::burn_key_digest(const sign::KeyFile& keyfile, bool no_write_protect,
                                   bool no_read_protect, bool show_sensitive_info) {
    const KeyCommandsTraits& traits = key_traits(*this, "burn_key_digest");
    switch (traits.form) {
        case KeyBurnForm::half_block:
            burn_key_digest_half_block(efuse_set("burn_key_digest"), traits, keyfile,
                                       {no_write_protect, no_read_protect, show_sensitive_info});
            return;
        // The classic operation has no read-protect parameter, so no_read_protect has no effect on
        // this form.
        case KeyBurnForm::classic:
            burn_key_digest_classic(efuse_set("burn_key_digest"), traits, keyfile, no_write_protect,
                                    show_sensitive_info);
            return;
        case KeyBurnForm::key_purpose_blocks:
            break;
    }
    throw FatalError("burn_key_digest needs blocks and digest purposes on this chip");
}

}  // namespace orvex
