/*
 * Defines ULVAR's key purposes and the traits of its key commands. The chip's own rows come first,
 * followed by the shared HMAC and secure-boot groups.
 */
#include "chips/ulvar/key_purposes.h"

namespace orvex::ulvar {
namespace {

constexpr KeyPurposeRow OWN[] = {named_purpose("USER"), named_purpose("RESERVED"),
                                 named_purpose("XTS_AES_128_KEY")};

// KEY_PURPOSE_5 cannot hold an AES-XTS key (a hardware bug).
constexpr PurposeMatch REFUSED_ON_KEY_PURPOSE_5[] = {{"XTS_AES", true}};

}  // namespace

// The refusal applies to one block, so the AES-XTS row remains in the table for the others.
const KeyPurposeTable KEY_PURPOSES({OWN, HMAC_PURPOSES, SECURE_BOOT_DIGESTS},
                                   {
                                       .custom_purpose_width = 4,
                                       .full_stop = true,
                                       .refused_on_key_purpose_5 = REFUSED_ON_KEY_PURPOSE_5,
                                   });

// Holds a pointer to the table, so both commands work from the same list of purposes.
const KeyCommandsTraits KEY_COMMANDS = {
    .purposes = &KEY_PURPOSES,
    .digest_unknown_block_full_stop = false,
};

}  // namespace orvex::ulvar
