/*
 * Defines which key purposes SORVIN knows and how the key commands present them. The table joins
 * the chip's own rows with the shared HMAC and secure-boot groups, and the command traits point at
 * that table.
 */
#include "chips/sorvin/key_purposes.h"

namespace orvex::sorvin {
namespace {

constexpr KeyPurposeRow OWN[] = {named_purpose("USER"), named_purpose("RESERVED"),
                                 named_purpose("XTS_AES_128_KEY")};

// KEY_PURPOSE_5 cannot hold an AES-XTS key (a hardware bug).
constexpr PurposeMatch REFUSED_ON_KEY_PURPOSE_5[] = {{"XTS_AES", true}};

}  // namespace

// The refusal list is passed as an option, so XTS_AES_128_KEY stays in the table for the other key
// blocks.
const KeyPurposeTable KEY_PURPOSES({OWN, HMAC_PURPOSES, SECURE_BOOT_DIGESTS},
                                   {
                                       .refused_on_key_purpose_5 = REFUSED_ON_KEY_PURPOSE_5,
                                   });

const KeyCommandsTraits KEY_COMMANDS = {
    .purposes = &KEY_PURPOSES,
    .burn_key_help =
        "Burn the key block with the specified name. Arguments are groups of block name, key "
        "file (containing 128/256 bits of binary key data) and key purpose.",
    .burn_key_short_help = "Burn the key block with the specified name.",
    .reversal_note_names_aes_xts = true,
};

}  // namespace orvex::sorvin
