#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "efuse/keys/key_purpose_table.h"

namespace orvex {

// How a chip takes keys: into key blocks named with a key-purpose field each, into the halves of
// one key block, or straight into the data blocks of the classic chip (where the name given for
// a block says how the key is treated).
enum class KeyBurnForm { key_purpose_blocks, half_block, classic };

// Whether burning an ECDSA key also forces the hardware's own K for signatures.
enum class HardwareK { never, up_to_chip_version, always };

// A chip with one key block used whole or as two 128-bit halves.
struct HalfBlockKeys {
    std::string_view whole_block_field;  // the key field of the whole block
    // The purpose of a whole-block key: it sets `key_length_flag` and shares the block with none.
    std::string_view whole_key_purpose;
    std::string_view key_length_flag;
    std::string_view lower_purpose;  // a key in the lower half
    std::string_view lower_field;
    std::string_view upper_purpose;  // the secure-boot digest in the upper half
    std::string_view upper_field;
};

// The classic chip: the name given for a block says how its key is treated.
struct ClassicKeys {
    // Names whose key is byte-reversed and read-protected by default.
    std::span<const std::string_view> reversed_names;
    std::string_view digest_field;  // where burn-key-digest puts the digest
    int digest_min_chip_revision = 0;
};

// What one chip's burn-key and burn-key-digest need to know about it.
struct KeyCommandsTraits {
    KeyBurnForm form = KeyBurnForm::key_purpose_blocks;
    // The names burn-key offers (absent on the classic chip).
    const KeyPurposeTable* purposes = nullptr;

    // First paragraph of each help text, and the short help (empty: its first sentence).
    std::string_view burn_key_help =
        "Burn the key block with the specified name. Arguments are groups of block name, key "
        "file (containing 256 bits of binary key data) and key purpose.";
    std::string_view burn_key_short_help{};
    std::string_view digest_help = "Parse a RSA public key and burn the digest to key eFuse block.";
    std::string_view digest_short_help = "Parse a RSA public key and burn the digest.";

    // The reversal note names the hardware "AES-XTS" instead of the purpose.
    bool reversal_note_names_aes_xts = false;
    HardwareK hardware_k = HardwareK::never;
    int hardware_k_max_chip_version = 0;  // for up_to_chip_version (101: up to v1.1)
    // burn-key-digest's message for an unknown block ends with a full stop.
    bool digest_unknown_block_full_stop = true;
    // At most this many key groups; 0: as many as there are block names.
    std::size_t max_key_groups = 0;

    const HalfBlockKeys* half_block = nullptr;  // form half_block
    const ClassicKeys* classic = nullptr;       // form classic
};

}  // namespace orvex
