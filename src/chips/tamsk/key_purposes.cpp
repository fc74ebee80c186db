/*
 * Defines TAMSK's key purposes by adding its own rows to the shared five-bit set.
 */
#include "chips/tamsk/key_purposes.h"

#include "efuse/keys/five_bit_key_purposes.h"

namespace orvex::tamsk {
namespace {

// The rows are in two groups because their place in the help lists depends on the group.
constexpr KeyPurposeRow OWN_FIRST[] = {named_purpose("RESERVED"), named_purpose("XTS_AES_128_KEY")};
constexpr KeyPurposeRow OWN_LAST[] = {named_purpose("KM_INIT_KEY"),
                                      named_purpose("XTS_AES_128_PSRAM_KEY")};

}  // namespace

const KeyPurposeTable KEY_PURPOSES =
    five_bit_key_purposes(OWN_FIRST, OWN_LAST, {.full_stop = true});

const KeyCommandsTraits KEY_COMMANDS = {
    .purposes = &KEY_PURPOSES,
};

}  // namespace orvex::tamsk
