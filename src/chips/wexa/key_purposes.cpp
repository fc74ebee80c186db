/*
 * Defines WEXA's key purposes, with the shared HMAC and secure-boot groups set between two groups
 * of its own.
 */
#include "chips/wexa/key_purposes.h"

namespace orvex::wexa {
namespace {

constexpr KeyPurposeRow OWN_FIRST[] = {
    named_purpose("USER"), named_purpose("ECDSA_KEY"), named_purpose("XTS_AES_256_KEY_1"),
    named_purpose("XTS_AES_256_KEY_2"), named_purpose("XTS_AES_128_KEY")};
// XTS_AES_256_KEY is a row of its own, apart from the _KEY_1 and _KEY_2 rows above.
constexpr KeyPurposeRow OWN_LAST[] = {named_purpose("KM_INIT_KEY"),
                                      named_purpose("XTS_AES_256_KEY")};

}  // namespace

const KeyPurposeTable KEY_PURPOSES({OWN_FIRST, HMAC_PURPOSES, SECURE_BOOT_DIGESTS, OWN_LAST}, {});

const KeyCommandsTraits KEY_COMMANDS = {
    .purposes = &KEY_PURPOSES,
};

}  // namespace orvex::wexa
