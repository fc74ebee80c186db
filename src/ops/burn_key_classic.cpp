/*
 * Burns keys and a public-key digest on chips where the block name, not a key-purpose field,
 * decides how a key is treated. stage_classic_keys checks the whole list, then reverses, saves and
 * protects key by key according to the ClassicKeys traits. stage_classic_digest first checks the
 * coding scheme and chip revision, then stages one digest in the field the traits name. The two
 * burn functions put a StagedDataGuard around the staging and finish with burn_keys.
 * traits.classic must be set, as both staging functions dereference it untested.
 */
#include <algorithm>

#include "core/fatal_error.h"
#include "core/log.h"
#include "efuse/model/efuse_block_base.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/kova_efuses_base.h"
#include "efuse/registers/efuse_registers.h"
#include "efuse/util.h"
#include "ops/burn_key_forms.h"
#include "ops/burn_staging.h"
#include "ops/key_burn_output.h"
#include "sign/public_key_digest.h"

namespace orvex {
namespace {

// Goes from the given name to the block's index and from there to the field that bears the block's
// own name, so different names for one block reach the same field.
EfuseFieldBase& key_field(KovaEfusesBase& efuses, const std::string& block_name) {
    const std::optional<int> id = efuses.get_index_block_by_name(block_name);
    if (!id) throw FatalError("Unknown block name - " + block_name + ".");
    return efuses[efuses.blocks.at(static_cast<std::size_t>(*id))->name];
}

// A 256-bit field gives 32 bytes and a 192-bit field 24, so the size asked of a key file follows
// the field's current width.
std::size_t width_bytes(const EfuseFieldBase& field) {
    return static_cast<std::size_t>(field.bit_len / 8);
}

// An exact match on the name as the caller wrote it.
bool reversed_name(const ClassicKeys& keys, const std::string& name) {
    return std::find(keys.reversed_names.begin(), keys.reversed_names.end(), name) !=
           keys.reversed_names.end();
}

}  // namespace

void stage_classic_keys(KovaEfusesBase& efuses, const KeyCommandsTraits& traits,
                        const std::vector<std::string>& blocks,
                        const std::vector<sign::KeyFile>& keyfiles, bool no_protect_key,
                        bool show_sensitive_info) {
    const ClassicKeys& keys = *traits.classic;
    check_duplicate_name_in_list(blocks);
    // Blocks and files are paired by index below, so their counts must agree.
    if (blocks.size() != keyfiles.size()) {
        throw FatalError("The number of blocks (" + std::to_string(blocks.size()) +
                         ") and datafile (" + std::to_string(keyfiles.size()) +
                         ") should be the same.");
    }
    if (blocks.empty()) throw FatalError("No key to burn: give at least one block");
    // Sizes and block names are checked in a first pass, so a wrong last file is refused before
    // the first key is staged.
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const EfuseFieldBase& field = key_field(efuses, blocks[i]);
        if (keyfiles[i].contents.size() != width_bytes(field)) {
            wrong_key_size(keyfiles[i].contents, width_bytes(field), blocks[i]);
        }
    }

    efuses.narrate("Burn keys to blocks:");
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        EfuseFieldBase& field = key_field(efuses, blocks[i]);
        Bytes data = keyfiles[i].contents;
        const bool reverse = reversed_name(keys, blocks[i]);
        // Done on a copy, so the caller's key file keeps its order. The bytes printed and saved
        // below are the reversed ones.
        if (reverse) std::reverse(data.begin(), data.end());
        efuses.narrate(" - " + field.name + " ", "");
        efuses.narrate(shown_key_bytes(data, show_sensitive_info));
        if (reverse) efuses.narrate("\tReversing the byte order...");
        save_key_data(field, data, show_sensitive_info);
        // Only keys in the reversed blocks are read-protected; a key in another block stays
        // readable and gets write protection alone.
        if (reverse && !no_protect_key) {
            efuses.narrate("\tDisabling read to key block...");
            field.disable_read();
        }
        if (!no_protect_key) {
            efuses.narrate("\tDisabling write to key block...");
            field.disable_write();
        }
        efuses.narrate("");
    }
    // Printed once for the whole list, since the option applies to each key in it.
    if (no_protect_key) efuses.narrate("Key is left unprotected as per --no-protect-key argument.");
    efuses.narrate(std::string("Burn keys in eFuse blocks.\n") +
                   (no_protect_key
                        ? "The key block will be left readable and writeable (due to "
                          "--no-protect-key)."
                        : "The key block will be read and write protected (no further changes or "
                          "readback).") +
                   " \n");
}

void burn_key_classic(KovaEfusesBase& efuses, const KeyCommandsTraits& traits,
                      const std::vector<std::string>& blocks,
                      const std::vector<sign::KeyFile>& keyfiles, bool no_protect_key,
                      bool show_sensitive_info) {
    // Made first because staging may throw between two keys, with the earlier one already saved.
    StagedDataGuard guard(efuses);
    stage_classic_keys(efuses, traits, blocks, keyfiles, no_protect_key, show_sensitive_info);
    burn_keys(efuses, guard);
}

void stage_classic_digest(KovaEfusesBase& efuses, const KeyCommandsTraits& traits,
                          const sign::KeyFile& keyfile, bool no_protect_key,
                          bool show_sensitive_info) {
    const ClassicKeys& keys = *traits.classic;
    // Refused before the key file is digested, as is a chip revision that is too low.
    if (efuses.coding_scheme == EfuseRegistersBase::CODING_SCHEME_34) {
        throw FatalError("burn-key-digest only works with 'None' coding scheme");
    }
    // Needs a chip object behind the set; the pointer is used without a test.
    const int revision = efuses.kova->get_chip_revision();
    if (revision < keys.digest_min_chip_revision) {
        const int min = keys.digest_min_chip_revision;
        // Revisions hold major times 100 plus minor: 300 prints as v3.0 and 301 as v3.1.
        throw FatalError("Incorrect chip revision for Secure boot v2. Detected: v" +
                         std::to_string(revision / 100) + "." + std::to_string(revision % 100) +
                         ". Expected: >= v" + std::to_string(min / 100) + "." +
                         std::to_string(min % 100));
    }
    const Bytes digest = sign::_digest_sbv2_public_key(keyfile);
    EfuseFieldBase& field = efuses[std::string(keys.digest_field)];
    // The digest must fill the field exactly, so a field narrower or wider than the digest is
    // refused before anything is saved.
    if (digest.size() != width_bytes(field)) {
        throw FatalError("Incorrect digest size " + std::to_string(digest.size()) +
                         ". Digest must be " + std::to_string(width_bytes(field)) + " bytes (" +
                         std::to_string(8 * width_bytes(field)) + " bits) of raw binary key data.");
    }
    efuses.narrate(" - " + field.name + " ", "");
    efuses.narrate(shown_key_bytes(digest, show_sensitive_info));
    // The digest is saved in the order it was computed, without the reversal some keys get.
    save_key_data(field, digest, show_sensitive_info);
    // Only writing is disabled; no read protection is staged for the digest, so it can still be
    // read back.
    if (!no_protect_key) {
        efuses.narrate("Disabling write to eFuse " + field.name + "...");
        field.disable_write();
    }
}

void burn_key_digest_classic(KovaEfusesBase& efuses, const KeyCommandsTraits& traits,
                             const sign::KeyFile& keyfile, bool no_protect_key,
                             bool show_sensitive_info) {
    // Covers the save and the write protection together, so an exception between them does not
    // pass the guard by.
    StagedDataGuard guard(efuses);
    stage_classic_digest(efuses, traits, keyfile, no_protect_key, show_sensitive_info);
    burn_keys(efuses, guard);
}

}  // namespace orvex
