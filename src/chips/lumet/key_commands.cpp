#include "chips/lumet/key_commands.h"

namespace orvex::lumet {
namespace {

// The flash-encryption key and the secure boot v1 key are used byte-reversed by the hardware and
// must stay secret; every other name burns its bytes as given, readable.
constexpr std::string_view REVERSED_NAMES[] = {"flash_encryption", "secure_boot_v1"};

constexpr ClassicKeys CLASSIC = {
    .reversed_names = REVERSED_NAMES,
    .digest_field = "BLOCK2",
    .digest_min_chip_revision = 300,  // secure boot v2 needs revision 3.0
};

}  // namespace

const KeyCommandsTraits KEY_COMMANDS = {
    .form = KeyBurnForm::classic,
    .burn_key_help =
        "Burn a 256-bit key to EFUSE. Arguments are pairs of block name and key "
        "file, containing 256 bits of binary key data.",
    .digest_help =
        "Parse a RSA public key and burn the digest to eFuse for use with Secure Boot V2.",
    .classic = &CLASSIC,
};

}  // namespace orvex::lumet
