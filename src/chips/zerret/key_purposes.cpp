/*
 * Builds the ZERRET key-purpose table from its own rows and two shared lists, with default
 * options, plus the key-command traits that use it.
 */
#include "chips/zerret/key_purposes.h"

namespace orvex::zerret {
namespace {

constexpr KeyPurposeRow OWN[] = {named_purpose("USER"), named_purpose("ECDSA_KEY"),
                                 named_purpose("RESERVED", 2), named_purpose("XTS_AES_128_KEY")};

}  // namespace

const KeyPurposeTable KEY_PURPOSES({OWN, HMAC_PURPOSES, SECURE_BOOT_DIGESTS}, {});

const KeyCommandsTraits KEY_COMMANDS = {
    .purposes = &KEY_PURPOSES,
    .hardware_k = HardwareK::always,
};

}  // namespace orvex::zerret
