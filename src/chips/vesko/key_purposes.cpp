/*
 * Defines VESKO's key purposes: its own rows, then the shared HMAC and secure-boot groups, with
 * default options.
 */
#include "chips/vesko/key_purposes.h"

namespace orvex::vesko {
namespace {

constexpr KeyPurposeRow OWN[] = {named_purpose("USER"), named_purpose("ECDSA_KEY"),
                                 named_purpose("XTS_AES_128_KEY")};

}  // namespace

const KeyPurposeTable KEY_PURPOSES({OWN, HMAC_PURPOSES, SECURE_BOOT_DIGESTS}, {});

const KeyCommandsTraits KEY_COMMANDS = {
    .purposes = &KEY_PURPOSES,
};

}  // namespace orvex::vesko
