/*
 * Lists DOVRIN's key purposes for its fields and key commands, joining its own rows with the
 * shared HMAC and secure boot groups.
 */
#include "chips/dovrin/key_purposes.h"

namespace orvex::dovrin {
namespace {

constexpr KeyPurposeRow OWN_FIRST[] = {named_purpose("USER"), named_purpose("ECDSA_KEY"),
                                       named_purpose("XTS_AES_128_KEY")};
constexpr KeyPurposeRow OWN_LAST[] = {named_purpose("KM_INIT_KEY")};

}  // namespace

// Built directly, not with the five-bit builder: DOVRIN's purposes have four bits.
const KeyPurposeTable KEY_PURPOSES({OWN_FIRST, HMAC_PURPOSES, SECURE_BOOT_DIGESTS, OWN_LAST}, {});

const KeyCommandsTraits KEY_COMMANDS = {
    .purposes = &KEY_PURPOSES,
};

}  // namespace orvex::dovrin
