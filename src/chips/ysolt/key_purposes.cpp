/*
 * Builds the YSOLT key-purpose table from its own rows and two shared lists, plus the key-command
 * traits that point to it.
 */
#include "chips/ysolt/key_purposes.h"

namespace orvex::ysolt {
namespace {

constexpr KeyPurposeRow OWN[] = {named_purpose("USER"), named_purpose("ECDSA_KEY"),
                                 named_purpose("RESERVED", 2), named_purpose("XTS_AES_128_KEY")};

// KEY_PURPOSE_5 cannot hold these keys (a hardware bug).
constexpr PurposeMatch REFUSED_ON_KEY_PURPOSE_5[] = {{"XTS_AES_128_KEY"}, {"ECDSA_KEY"}};

}  // namespace

const KeyPurposeTable KEY_PURPOSES({OWN, HMAC_PURPOSES, SECURE_BOOT_DIGESTS},
                                   {
                                       .refused_on_key_purpose_5 = REFUSED_ON_KEY_PURPOSE_5,
                                   });

// The mode up_to_chip_version goes with the bound set below it, 101, the same figure that limits
// the early-revision fields.
const KeyCommandsTraits KEY_COMMANDS = {
    .purposes = &KEY_PURPOSES,
    .hardware_k = HardwareK::up_to_chip_version,
    .hardware_k_max_chip_version = 101,
};

}  // namespace orvex::ysolt
