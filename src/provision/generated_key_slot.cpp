/*
 * Works out which eFuse fields a key occupies, how many bytes it needs there, and whether the
 * bytes on the chip match a recorded fingerprint. The answers depend on the chip's KeyBurnForm:
 * blocks with a purpose field, a block that can hold a half key, or the classic layout.
 * generated_key_size checks a manifest entry and gives a size; held_key goes through key_in_blocks
 * and key_parts to rebuild a burned key and hash it. Both paths must choose the same fields for
 * the same purpose, or a key would be sized for one field and looked for in another.
 */
#include "provision/generated_key_slot.h"

#include <string.h>

#include <algorithm>

#include "core/fatal_error.h"
#include "efuse/fields/efuse_key_purpose_field.h"
#include "efuse/keys/key_commands_traits.h"
#include "efuse/model/efuse_block_base.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/kova_efuses_base.h"
#include "ops/key_blocks.h"
#include "ops/manifest_reader.h"
#include "provision/generated_key.h"

namespace orvex::provision {
namespace {

EfuseBlockBase& block_named(KovaEfusesBase& efuses, const std::string& name) {
    const std::optional<int> id = efuses.get_index_block_by_name(name);
    if (!id) throw FatalError("Unknown block name - " + name);
    return *efuses.blocks.at(static_cast<std::size_t>(*id));
}

std::size_t width(const EfuseFieldBase& field) {
    // bit_len counts bits: a 256-bit field gives 32 bytes, a 192-bit one 24.
    return static_cast<std::size_t>(field.bit_len / 8);
}

EfuseKeyPurposeField& purpose_field(KovaEfusesBase& efuses, const EfuseBlockBase& block) {
    auto* field = block.key_purpose_name
                      ? dynamic_cast<EfuseKeyPurposeField*>(&efuses[*block.key_purpose_name])
                      : nullptr;
    if (field == nullptr) throw FatalError(block.name + " is not a key block");
    return *field;
}

[[noreturn]] void takes_no_random_key(const std::string& what, const std::string& instead) {
    throw FatalError(what + ": 'generate: true' makes random key bytes, give " + instead);
}

bool is_ecdsa(std::string_view purpose) {
    return purpose.starts_with("ECDSA_KEY");
}

// One key field and how burn-key placed its part of the key there.
struct Part {
    EfuseFieldBase* field;
    bool reversed;
};

std::vector<Part> purpose_block_parts(KovaEfusesBase& efuses, const KeyCommandsTraits& traits,
                                      const std::vector<std::string>& blocks,
                                      const std::string& purpose) {
    // A purpose the table does not know is treated as a plain one-block purpose here; only a
    // virtual one is split in two.
    const KeyPurpose* row = traits.purposes ? traits.purposes->find(purpose) : nullptr;
    std::vector<std::string> purposes{purpose};
    if (row != nullptr && row->kind == PurposeKind::virtual_) {
        const auto [first, second] = multiblock_halves(purpose);
        purposes = {first, second};
    }
    // Checked before the loop, which indexes purposes by block number: a virtual purpose needs two
    // blocks, any other one.
    if (blocks.size() != purposes.size()) {
        throw FatalError("a key of the purpose " + purpose + " takes " +
                         std::to_string(purposes.size()) + " block(s), " +
                         std::to_string(blocks.size()) + " given");
    }
    std::vector<Part> parts;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        EfuseBlockBase& block = block_named(efuses, blocks[i]);
        // need_reverse is asked with the purpose of the half, not the virtual one, so the two
        // parts can differ in reversal.
        parts.push_back(
            {&efuses[block.name], purpose_field(efuses, block).need_reverse(purposes[i])});
    }
    return parts;
}

std::vector<Part> key_parts(KovaEfusesBase& efuses, const KeyCommandsTraits& traits,
                            const std::vector<std::string>& blocks, const std::string& purpose) {
    switch (traits.form) {
        case KeyBurnForm::key_purpose_blocks:
            return purpose_block_parts(efuses, traits, blocks, purpose);
        case KeyBurnForm::half_block: {
            const HalfBlockKeys& halves = *traits.half_block;
            // The same choice of field as in generated_key_size: the lower purpose has a field of
            // its own and other purposes use the whole block. The block names play no part in this
            // form.
            const std::string_view field =
                purpose == halves.lower_purpose ? halves.lower_field : halves.whole_block_field;
            return {{&efuses[std::string(field)], purpose.starts_with("XTS_AES_")}};
        }
        case KeyBurnForm::classic: {
            if (blocks.size() != 1) throw FatalError("a key here takes one block");
            // Reversal depends on the name as the manifest wrote it, while the field is found
            // through the block's own name, so two names for one block can differ in byte order.
            const auto& reversed = traits.classic->reversed_names;
            const bool reverse =
                std::find(reversed.begin(), reversed.end(), blocks[0]) != reversed.end();
            return {{&efuses[block_named(efuses, blocks[0]).name], reverse}};
        }
    }
    throw FatalError("this chip takes no keys");
}

}  // namespace

std::size_t generated_key_size(KovaEfusesBase& efuses, const KeyCommandsTraits& traits,
                               const ManifestKey& key) {
    const std::string purpose = key.purpose.value_or("");
    switch (traits.form) {
        case KeyBurnForm::key_purpose_blocks: {
            if (purpose.empty()) throw FatalError("'purpose' is missing");
            EfuseBlockBase& block = block_named(efuses, key.block);
            const KeyPurpose* row = purpose_field(efuses, block).table.find(purpose);
            if (row == nullptr) throw FatalError("'" + purpose + "' is not a key purpose");
            // Digest and ECDSA purposes are refused before a size is computed, because random
            // bytes would be neither the hash of a real public key nor a PEM key.
            if (row->kind == PurposeKind::digest) {
                takes_no_random_key(purpose + " is the digest of a public key",
                                    "'public_key_file'");
            }
            if (is_ecdsa(purpose)) {
                takes_no_random_key(purpose + " takes an ECDSA private key",
                                    "its PEM file as 'file'");
            }
            const std::size_t one = width(efuses[block.name]);
            return row->kind == PurposeKind::virtual_ ? 2 * one : one;
        }
        case KeyBurnForm::half_block: {
            const HalfBlockKeys& halves = *traits.half_block;
            if (purpose == halves.upper_purpose) {
                takes_no_random_key(purpose + " is the digest of a public key",
                                    "'public_key_file'");
            }
            return width(efuses[std::string(
                purpose == halves.lower_purpose ? halves.lower_field : halves.whole_block_field)]);
        }
        case KeyBurnForm::classic: {
            const ClassicKeys& classic = *traits.classic;
            const EfuseFieldBase& field = efuses[block_named(efuses, key.block).name];
            const auto& reversed = classic.reversed_names;
            // A block given by one of the reversed names is accepted even when its field is the
            // digest field, so the name is tested first and only other names for that field are
            // refused.
            const bool secret_name =
                std::find(reversed.begin(), reversed.end(), key.block) != reversed.end();
            if (!secret_name && field.name == classic.digest_field) {
                takes_no_random_key(key.block + " holds the secure boot digest",
                                    "'public_key_file'");
            }
            return width(field);  // the coding scheme's share: 24 bytes under 3/4
        }
    }
    throw FatalError("this chip takes no keys");
}

std::optional<std::vector<std::uint8_t>> key_in_blocks(KovaEfusesBase& efuses,
                                                       const KeyCommandsTraits& traits,
                                                       const std::vector<std::string>& blocks,
                                                       const std::string& purpose) {
    const std::vector<Part> parts = key_parts(efuses, traits, blocks, purpose);
    // All parts are tested before any is read, so a key with one protected half gives nothing
    // rather than half a key.
    if (std::any_of(parts.begin(), parts.end(),
                    [](const Part& part) { return !part.field->is_readable(); })) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> key;
    // Parts are appended in block order, each reversed alone: stored halves 3 2 1 and 6 5 4, both
    // marked reversed, give 1 2 3 4 5 6.
    for (const Part& part : parts) {
        Bytes bytes = part.field->read_bits.bytes_address();
        if (part.reversed) std::reverse(bytes.begin(), bytes.end());
        key.insert(key.end(), bytes.begin(), bytes.end());
        explicit_bzero(bytes.data(), bytes.size());
    }
    return key;
}

HeldKey held_key(KovaEfusesBase& efuses, const KeyCommandsTraits& traits,
                 const std::vector<std::string>& blocks, const std::string& purpose,
                 std::string_view fingerprint) {
    std::optional<std::vector<std::uint8_t>> key = key_in_blocks(efuses, traits, blocks, purpose);
    if (!key) return HeldKey::unreadable;
    // The fingerprint is compared as text, so it has to be in the lower-case form key_fingerprint
    // gives. The result is kept in a variable so that the key can be wiped before returning.
    const bool matches = key_fingerprint(*key) == fingerprint;
    explicit_bzero(key->data(), key->size());
    return matches ? HeldKey::matches : HeldKey::differs;
}

}  // namespace orvex::provision
