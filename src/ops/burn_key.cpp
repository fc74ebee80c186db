/*
 * Burns keys and public-key digests into blocks that have a key-purpose field. stage_keys resolves
 * the blocks, lets _adjust_key_data_for_blocks rework the entries, runs check_entry over them and
 * only then calls stage_key for each. stage_key_digests replaces the contents of each key file
 * with its digest and goes on through stage_keys, so digests get the same checks and protections.
 * burn_key and burn_key_digest add the StagedDataGuard and the final burn_keys call. Names, data
 * and purposes are parallel lists, matched by index.
 */
#include "ops/burn_key.h"

#include <algorithm>

#include "core/fatal_error.h"
#include "core/log.h"
#include "efuse/fields/efuse_key_purpose_field.h"
#include "efuse/model/efuse_block_base.h"
#include "efuse/model/kova_efuses_base.h"
#include "ops/burn_staging.h"
#include "ops/key_burn_output.h"
#include "sign/public_key_digest.h"

namespace orvex {
namespace {

// One entry resolved to its block, key field and purpose field.
struct KeyTarget {
    // None of the three pointers is owned or null once resolve has returned; they point into the
    // eFuse set.
    EfuseBlockBase* block;
    EfuseFieldBase* key_field;
    EfuseKeyPurposeField* purpose_field;
};

// Turns a block name into its three objects or throws. full_stop only decides whether the
// unknown-name message ends with a full stop.
KeyTarget resolve(KovaEfusesBase& efuses, const std::string& block_name, bool full_stop = true) {
    const std::optional<int> id = efuses.get_index_block_by_name(block_name);
    if (!id) {
        throw FatalError("Unknown block name - " + block_name + (full_stop ? "." : ""));
    }
    EfuseBlockBase& block = *efuses.blocks.at(static_cast<std::size_t>(*id));
    if (!block.key_purpose_name) {
        throw FatalError(block.name +
                         " is not a key block: a key needs a block with a key-purpose "
                         "field");
    }
    // The cast gives null when the named field is of another type, one without a purpose table to
    // look names up in.
    auto* purpose = dynamic_cast<EfuseKeyPurposeField*>(&efuses[*block.key_purpose_name]);
    if (purpose == nullptr) {
        throw FatalError(*block.key_purpose_name + " has no key-purpose table on this chip");
    }
    // The key field is looked up by the block's own name, so the caller may pass whatever name
    // get_index_block_by_name accepts.
    return {&block, &efuses[block.name], purpose};
}

std::size_t key_bytes(const EfuseFieldBase& key_field) {
    return static_cast<std::size_t>(key_field.bit_len / 8);
}

// Everything burn-key would refuse for one entry, checked before anything is staged.
void check_entry(KovaEfusesBase& efuses, const std::string& block_name, const Bytes& data,
                 const std::string& purpose) {
    const KeyTarget target = resolve(efuses, block_name);
    const KeyPurpose* row = target.purpose_field->table.find(purpose);
    // Called for its error message. Should it return for a name the table lacks, the next test
    // still refuses the entry.
    if (row == nullptr) target.purpose_field->check_format(purpose);  // "... unknown name"
    // The null test comes first because kind is read through the same pointer. A virtual purpose
    // is in the table but cannot be burned as it stands.
    if (row == nullptr || row->kind == PurposeKind::virtual_) {
        throw FatalError("'" + purpose + "' is not a key purpose of " + target.purpose_field->name);
    }
    if (data.size() != key_bytes(*target.key_field)) {
        wrong_key_size(data, key_bytes(*target.key_field), purpose);
    }
    const std::string current = key_purpose_of(*target.purpose_field);
    // A block that already has the wanted purpose needs no write to the purpose field, so its
    // write protection does not matter.
    if (current == purpose) return;
    if (!target.purpose_field->is_writeable()) {
        throw FatalError("It is not possible to change '" + target.purpose_field->name + "' to '" +
                         purpose + "' because write protection bit is set.");
    }
    // The returned value is dropped; the call is made so that a purpose it refuses is refused
    // before anything is staged.
    target.purpose_field->checked_raw_value(purpose);
}

bool needs_hardware_k(KovaEfusesBase& efuses, const KeyCommandsTraits& traits,
                      const std::string& purpose) {
    if (purpose != "ECDSA_KEY") return false;
    switch (traits.hardware_k) {
        case HardwareK::never:
            return false;
        case HardwareK::always:
            return true;
        case HardwareK::up_to_chip_version:
            // The limit is inclusive: with a maximum of 101, versions 100 and 101 need the setting
            // and 102 does not.
            return efuses.get_chip_version() <= traits.hardware_k_max_chip_version;
    }
    return false;
}

void force_hardware_k(KovaEfusesBase& efuses) {
    EfuseFieldBase& field = efuses["ECDSA_FORCE_USE_HARDWARE_K"];
    // The bit is saved only while it still reads 0; otherwise the existing setting is just
    // reported.
    if (value_integer(field.get()).is_zero()) {
        efuses.narrate("\tECDSA_FORCE_USE_HARDWARE_K: 0 -> 1");
        field.save(BigInt(1));
    } else {
        efuses.narrate("\tECDSA_FORCE_USE_HARDWARE_K is already '1'");
    }
}

// Stages one key with its purpose and protections, printing what it does.
void stage_key(KovaEfusesBase& efuses, const KeyCommandsTraits& traits,
               const std::string& block_name, Bytes data, const std::string& purpose,
               const KeyBurnOptions& options) {
    const KeyTarget target = resolve(efuses, block_name);
    EfuseKeyPurposeField& purpose_field = *target.purpose_field;
    efuses.narrate(" - " + target.key_field->name + " ", "");
    std::string note;
    // Purposes that need it get the bytes back to front: 01 02 03 becomes 03 02 01. data is this
    // function's own copy, so the caller's entry keeps its order. The note is held back because
    // the line begun above must first be finished with the key bytes.
    if (purpose_field.need_reverse(purpose)) {
        std::reverse(data.begin(), data.end());
        note = "\tReversing byte order for " +
               (traits.reversal_note_names_aes_xts ? std::string("AES-XTS") : purpose) +
               " hardware peripheral...";
    }
    efuses.narrate(shown_key_bytes(data, options.show_sensitive_info));
    if (!note.empty()) efuses.narrate(note);
    if (data.size() != key_bytes(*target.key_field)) {
        wrong_key_size(data, key_bytes(*target.key_field), purpose);
    }
    // Read protection needs both a purpose that asks for it and no option against it. Write
    // protection depends on the option alone, whatever the purpose.
    const bool read_protect = purpose_field.need_rd_protect(purpose) && !options.no_read_protect;
    const bool write_protect = !options.no_write_protect;

    save_key_data(*target.key_field, data, options.show_sensitive_info, purpose);

    bool protect_purpose = false;
    const std::string current = key_purpose_of(purpose_field);
    if (current != purpose) {
        if (!purpose_field.is_writeable()) {
            throw FatalError("It is not possible to change '" + purpose_field.name + "' to '" +
                             purpose + "' because write protection bit is set.");
        }
        efuses.narrate("\t'" + purpose_field.name + "': '" + current + "' -> '" + purpose + "'.");
        // The new purpose is saved before the purpose field's write protection is staged further
        // down.
        purpose_field.save(purpose);
        protect_purpose = true;
    } else {
        efuses.narrate("\t'" + purpose_field.name + "' is already '" + purpose + "'.");
        // An unchanged purpose is still locked against later changes, unless it is write-protected
        // already.
        protect_purpose = purpose_field.is_writeable();
    }
    // Follows from the purpose and the chip, not from the options, so no_write_protect and
    // no_read_protect do not turn it off.
    if (needs_hardware_k(efuses, traits, purpose)) force_hardware_k(efuses);
    if (protect_purpose) {
        efuses.narrate("\tDisabling write to '" + purpose_field.name + "'...");
        purpose_field.disable_write();
    }
    if (read_protect) {
        efuses.narrate("\tDisabling read to key block...");
        target.key_field->disable_read();
    }
    if (write_protect) {
        efuses.narrate("\tDisabling write to key block...");
        target.key_field->disable_write();
    }
    efuses.narrate("");
}

}  // namespace

void stage_keys(KovaEfusesBase& efuses, const KeyCommandsTraits& traits, KeyEntries entries,
                const KeyBurnOptions& options) {
    if (entries.block_names.empty()) throw FatalError("No key to burn: give at least one block");
    // Blocks first, so that a block that cannot take a key is named before any key file is read.
    for (const std::string& block_name : entries.block_names) resolve(efuses, block_name);
    // This can change the number of entries, as when a 512-bit key is split over two blocks. The
    // loops below must therefore use the returned lists, not sizes taken earlier.
    entries = _adjust_key_data_for_blocks(efuses, std::move(entries), options.taken_blocks,
                                          options.second_block);
    // A loop of its own, so that a bad last entry is refused before the first one is staged.
    for (std::size_t i = 0; i < entries.block_names.size(); ++i) {
        check_entry(efuses, entries.block_names[i], entries.datafiles[i].contents,
                    entries.keypurposes[i]);
    }

    efuses.narrate("Burn keys to blocks:");
    for (std::size_t i = 0; i < entries.block_names.size(); ++i) {
        stage_key(efuses, traits, entries.block_names[i], entries.datafiles[i].contents,
                  entries.keypurposes[i], options);
    }
    print_key_protection_notes(efuses, options.no_write_protect, options.no_read_protect);
}

void burn_key(KovaEfusesBase& efuses, const KeyCommandsTraits& traits, KeyEntries entries,
              const KeyBurnOptions& options) {
    // Stands before stage_keys, which can still throw after some keys are staged.
    StagedDataGuard guard(efuses);
    stage_keys(efuses, traits, std::move(entries), options);
    burn_keys(efuses, guard);
}

void stage_key_digests(KovaEfusesBase& efuses, const KeyCommandsTraits& traits,
                       const KeyEntries& entries, const KeyBurnOptions& options) {
    KeyEntries digests = entries;
    // Takes the shorter length so that the loop stays inside both lists: 3 blocks and 2 files give
    // 2 pairs.
    const std::size_t pairs = std::min(entries.block_names.size(), entries.datafiles.size());
    digests.block_names.resize(pairs);
    digests.datafiles.resize(pairs);
    for (std::size_t i = 0; i < pairs; ++i) {
        // The block is resolved before its key file is digested, so a wrong block name is reported
        // first.
        const KeyTarget target =
            resolve(efuses, entries.block_names[i], traits.digest_unknown_block_full_stop);
        const std::size_t expected = key_bytes(*target.key_field);
        Bytes digest = sign::_digest_sbv2_public_key(entries.datafiles[i]);
        // A digest must fill the key field exactly: a 256-bit field takes 32 bytes, and nothing is
        // padded or cut.
        if (digest.size() != expected) {
            throw FatalError("Incorrect digest size " + std::to_string(digest.size()) +
                             ". Digest must be " + std::to_string(expected) + " bytes (" +
                             std::to_string(8 * expected) + " bits) of raw binary key data.");
        }
        digests.datafiles[i].contents = std::move(digest);
    }
    // burn-key accepts more purposes than digests may have, so they are narrowed here before
    // stage_keys runs its general checks. traits.purposes must be set.
    for (const std::string& purpose : entries.keypurposes) {
        const KeyPurposeTable& table = *traits.purposes;
        if (std::find(table.DIGEST_KEY_PURPOSES().begin(), table.DIGEST_KEY_PURPOSES().end(),
                      purpose) == table.DIGEST_KEY_PURPOSES().end()) {
            throw FatalError("'" + purpose + "' is not a digest purpose");
        }
    }
    stage_keys(efuses, traits, std::move(digests), options);
}

void burn_key_digest(KovaEfusesBase& efuses, const KeyCommandsTraits& traits,
                     const KeyEntries& entries, const KeyBurnOptions& options) {
    StagedDataGuard guard(efuses);
    stage_key_digests(efuses, traits, entries, options);
    burn_keys(efuses, guard);
}

}  // namespace orvex
