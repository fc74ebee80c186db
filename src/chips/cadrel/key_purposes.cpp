/*
 * Defines the purposes a CADREL key block can have and the help texts of the commands that burn
 * keys and digests. The chip's own rows are handed to the shared five-bit builder, and the
 * commands reach the result through a pointer.
 */
#include "chips/cadrel/key_purposes.h"

#include "efuse/keys/five_bit_key_purposes.h"

namespace orvex::cadrel {
namespace {

constexpr KeyPurposeRow OWN_FIRST[] = {named_purpose("XTS_AES_256_KEY_1"),
                                       named_purpose("XTS_AES_256_KEY_2"),
                                       named_purpose("XTS_AES_128_KEY")};
constexpr KeyPurposeRow OWN_LAST[] = {named_purpose("KM_INIT_KEY"),
                                      named_purpose("XTS_AES_256_KEY")};

}  // namespace

// The split high part matches the definitions from revision 3.0 on, where the purpose's high bit
// is a field of its own.
const KeyPurposeTable KEY_PURPOSES =
    five_bit_key_purposes(OWN_FIRST, OWN_LAST, {.full_stop = true, .split_high_part = true});

// CADREL sets its own long and short help for both commands, where BRAMIK and DOVRIN leave these
// members at their defaults.
const KeyCommandsTraits KEY_COMMANDS = {
    .purposes = &KEY_PURPOSES,
    .burn_key_help =
        "Burn a key to a key eFuse block. Arguments are groups of block name, key file "
        "(containing 256 bits of binary key data) and key purpose.",
    .burn_key_short_help = "Burn a key to a key eFuse block.",
    .digest_help =
        "Burn a digest to a key eFuse block. Arguments are groups of block name, key file "
        "(containing 256 bits of binary key data) and key purpose.",
    .digest_short_help = "Burn a digest to a key eFuse block.",
};

}  // namespace orvex::cadrel
