/*
 * Joins QUARN's own key purposes with the shared HMAC and secure boot ones into one table, which
 * the key commands then use through a pointer.
 */
#include "chips/quarn/key_purposes.h"

namespace orvex::quarn {
namespace {

constexpr KeyPurposeRow OWN_FIRST[] = {
    named_purpose("USER"), named_purpose("RESERVED"), named_purpose("XTS_AES_256_KEY_1"),
    named_purpose("XTS_AES_256_KEY_2"), named_purpose("XTS_AES_128_KEY")};
constexpr KeyPurposeRow OWN_LAST[] = {named_purpose("XTS_AES_256_KEY")};

// KEY_PURPOSE_5 cannot hold an AES-XTS key (a hardware bug).
constexpr PurposeMatch REFUSED_ON_KEY_PURPOSE_5[] = {{"XTS_AES", true}};

}  // namespace

// The groups are listed in this order, so XTS_AES_256_KEY comes after the digests, apart from its
// _KEY_1 and _KEY_2 relatives.
const KeyPurposeTable KEY_PURPOSES({OWN_FIRST, HMAC_PURPOSES, SECURE_BOOT_DIGESTS, OWN_LAST},
                                   {
                                       .full_stop = true,
                                       .refused_on_key_purpose_5 = REFUSED_ON_KEY_PURPOSE_5,
                                   });

// The digest help is read from a default-constructed traits object, so it follows the default
// burn-key text if that changes.
const KeyCommandsTraits KEY_COMMANDS = {
    .purposes = &KEY_PURPOSES,
    .digest_help = KeyCommandsTraits{}.burn_key_help,
    .digest_short_help = "",
    .reversal_note_names_aes_xts = true,
};

}  // namespace orvex::quarn
