#include <algorithm>

#include "core/fatal_error.h"
#include "core/log.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/kova_efuses_base.h"
#include "efuse/util.h"
#include "ops/burn_key_forms.h"
#include "ops/burn_staging.h"
#include "ops/key_burn_output.h"
#include "ops/list_form.h"
#include "sign/public_key_digest.h"

namespace orvex {
namespace {

bool is_half(const HalfBlockKeys& keys, const std::string& purpose) {
    return purpose == keys.lower_purpose || purpose == keys.upper_purpose;
}

// Any purpose that is not one of the two halves falls through to the whole-block field, so this
// function does not reject unknown names.
std::string target_field(const HalfBlockKeys& keys, const std::string& purpose) {
    if (purpose == keys.lower_purpose) return std::string(keys.lower_field);
    if (purpose == keys.upper_purpose) return std::string(keys.upper_field);
    return std::string(keys.whole_block_field);
}

// A whole-block key shares the block with nothing; a half comes first only before the other half.
void check_pair(const HalfBlockKeys& keys, const std::vector<std::string>& purposes) {
    // A single key cannot clash with another, and the caller has already limited the count to two.
    if (purposes.size() != 2) return;
    const bool whole =
        std::find(purposes.begin(), purposes.end(), keys.whole_key_purpose) != purposes.end();
    // The order matters: a half followed by a purpose that is no half is refused, while the same
    // two the other way round pass this test. Lower and upper together pass in either order.
    if (whole || (is_half(keys, purposes[0]) && !is_half(keys, purposes[1]))) {
        throw FatalError("These keypurposes are incompatible " + list_form(purposes));
    }
}

std::size_t width_bytes(KovaEfusesBase& efuses, const std::string& field) {
    return static_cast<std::size_t>(efuses[field].bit_len / 8);
}

// The digest half takes a whole SHA-256 digest and keeps its left-most bytes.
Bytes upper_half_data(KovaEfusesBase& efuses, const HalfBlockKeys& keys, const Bytes& data,
                      bool note) {
    const std::size_t width = width_bytes(efuses, std::string(keys.upper_field));
    if (data.size() == 32) {
        if (note) {
            efuses.narrate(
                "\tProgramming only left-most 128-bits from SHA256 hash of public key to highest "
                "128-bits of BLOCK KEY0");
        }
        return Bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(width));
    }
    if (data.size() != width) {
        throw FatalError("Wrong length of this file for " + std::string(keys.upper_purpose) +
                         ". Got " + std::to_string(data.size()) + " (expected 32 or " +
                         std::to_string(width) + ")");
    }
    return data;
}

void stage_half_block_key(KovaEfusesBase& efuses, const HalfBlockKeys& keys, Bytes data,
                          const std::string& purpose, const KeyBurnOptions& options) {
    EfuseFieldBase& field = efuses[target_field(keys, purpose)];
    if (purpose == keys.upper_purpose) data = upper_half_data(efuses, keys, data, true);
    efuses.narrate(" - " + field.name + " ", "");
    const bool aes = purpose.starts_with("XTS_AES_");
    if (aes) std::reverse(data.begin(), data.end());
    efuses.narrate(shown_key_bytes(data, options.show_sensitive_info));
    if (aes) efuses.narrate("\tReversing byte order for AES-XTS hardware peripheral...");
    const std::size_t expected = static_cast<std::size_t>(field.bit_len / 8);
    if (data.size() != expected) wrong_key_size(data, expected, purpose);
    save_key_data(field, data, options.show_sensitive_info, purpose);
    if (purpose == keys.whole_key_purpose) {
        EfuseFieldBase& flag = efuses[std::string(keys.key_length_flag)];
        if (!value_integer(flag.get()).is_zero()) {
            efuses.narrate("\t'" + flag.name + "' is already '1'");
        } else {
            efuses.narrate("\t" + flag.name + " -> 1");
            flag.save(BigInt(1));
        }
    }
    if (aes && !options.no_read_protect) {
        efuses.narrate("\tDisabling read to key block...");
        field.disable_read();
    }
    if (!options.no_write_protect) {
        efuses.narrate("\tDisabling write to key block...");
        field.disable_write();
    }
    efuses.narrate("");
}

}  // namespace

void stage_half_block_keys(KovaEfusesBase& efuses, const KeyCommandsTraits& traits,
                           const KeyEntries& entries, const KeyBurnOptions& options) {
    const HalfBlockKeys& keys = *traits.half_block;
    check_duplicate_name_in_list(entries.keypurposes);
    const std::size_t count = entries.block_names.size();
    if (entries.datafiles.size() != count || entries.keypurposes.size() != count) {
        throw FatalError("The number of blocks (" + std::to_string(count) + "), datafile (" +
                         std::to_string(entries.datafiles.size()) + ") and keypurpose (" +
                         std::to_string(entries.keypurposes.size()) + ") should be the same.");
    }
    if (count < 1 || count > 2) {
        throw FatalError("burn-key takes one or two keys on this chip (one per half of " +
                         std::string(keys.whole_block_field) + "), got " + std::to_string(count));
    }
    check_pair(keys, entries.keypurposes);
    // Sizes are checked before anything is staged.
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& purpose = entries.keypurposes[i];
        Bytes data = entries.datafiles[i].contents;
        if (purpose == keys.upper_purpose) data = upper_half_data(efuses, keys, data, false);
        const std::size_t expected = width_bytes(efuses, target_field(keys, purpose));
        if (data.size() != expected) wrong_key_size(data, expected, purpose);
    }

    efuses.narrate("Burn keys to blocks:");
    for (std::size_t i = 0; i < count; ++i) {
        stage_half_block_key(efuses, keys, entries.datafiles[i].contents, entries.keypurposes[i],
                             options);
    }
    print_key_protection_notes(efuses, options.no_write_protect, options.no_read_protect);
}

void burn_key_half_block(KovaEfusesBase& efuses, const KeyCommandsTraits& traits,
                         const KeyEntries& entries, const KeyBurnOptions& options) {
    StagedDataGuard guard(efuses);
    stage_half_block_keys(efuses, traits, entries, options);
    burn_keys(efuses, guard);
}

void stage_half_block_digest(KovaEfusesBase& efuses, const KeyCommandsTraits& traits,
                             const sign::KeyFile& keyfile, const KeyBurnOptions& options) {
    const HalfBlockKeys& keys = *traits.half_block;
    Bytes digest = sign::_digest_sbv2_public_key(keyfile);
    const std::size_t width = width_bytes(efuses, std::string(keys.upper_field));
    digest.resize(std::min(digest.size(), width));
    if (digest.size() != width) {
        throw FatalError("Incorrect digest size " + std::to_string(digest.size()) +
                         ". Digest must be " + std::to_string(width) + " bytes (" +
                         std::to_string(8 * width) + " bits) of raw binary key data.");
    }
    stage_half_block_keys(efuses, traits,
                          KeyEntries{{std::string(keys.whole_block_field)},
                                     {{keyfile.name, digest}},
                                     {std::string(keys.upper_purpose)}},
                          options);
}

void burn_key_digest_half_block(KovaEfusesBase& efuses, const KeyCommandsTraits& traits,
                                const sign::KeyFile& keyfile, const KeyBurnOptions& options) {
    StagedDataGuard guard(efuses);
    stage_half_block_digest(efuses, traits, keyfile, options);
    burn_keys(efuses, guard);
}

}  // namespace orvex
