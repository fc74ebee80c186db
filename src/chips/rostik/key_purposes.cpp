/*
 * Defines the purposes ROSTIK's single key block accepts and maps each key or digest purpose to
 * the part of the block it fills, for the burn commands to follow.
 */
#include "chips/rostik/key_purposes.h"

namespace orvex::rostik {
namespace {

constexpr KeyPurposeRow NAMED[] = {
    {"USER", 0},
    {"XTS_AES_128_KEY", 1},
    {"XTS_AES_128_KEY_DERIVED_FROM_128_EFUSE_BITS", 2},
    {"SECURE_BOOT_DIGEST", 3, PurposeKind::digest},
};

// The purposes must match names in the table above, and the fields those made by sort_fields in
// description.cpp. A SECURE_BOOT_DIGEST, for example, goes to BLOCK_KEY0_HI_128.
constexpr HalfBlockKeys HALVES = {
    .whole_block_field = "BLOCK_KEY0",
    .whole_key_purpose = "XTS_AES_128_KEY",
    .key_length_flag = "XTS_KEY_LENGTH_256",
    .lower_purpose = "XTS_AES_128_KEY_DERIVED_FROM_128_EFUSE_BITS",
    .lower_field = "BLOCK_KEY0_LOW_128",
    .upper_purpose = "SECURE_BOOT_DIGEST",
    .upper_field = "BLOCK_KEY0_HI_128",
};

}  // namespace

const KeyPurposeTable KEY_PURPOSES({NAMED}, {});

// Two groups are enough for one command to fill both halves, a derived key low and a digest high.
const KeyCommandsTraits KEY_COMMANDS = {
    .form = KeyBurnForm::half_block,
    .purposes = &KEY_PURPOSES,
    .burn_key_help =
        "Burn the key block with the specified name. Arguments are groups of block name, key "
        "file (containing 128/256 bits of binary key data) and key purpose.",
    .digest_help =
        "Parse an ECDSA public key and burn the digest to higher 128-bits of "
        "BLOCK_KEY0. KEYFILE is in PEM format.",
    .digest_short_help = "Parse an ECDSA public key and burn the digest.",
    .max_key_groups = 2,
    .half_block = &HALVES,
};

}  // namespace orvex::rostik
