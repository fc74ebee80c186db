#include "chips/bramik/key_purposes.h"

#include "efuse/keys/five_bit_key_purposes.h"

namespace orvex::bramik {
namespace {

constexpr KeyPurposeRow OWN_FIRST[] = {named_purpose("XTS_AES_128_KEY")};
constexpr KeyPurposeRow OWN_LAST[] = {named_purpose("KM_INIT_KEY")};

// KEY_PURPOSE_5 cannot hold an AES-XTS key (a hardware bug).
constexpr PurposeMatch REFUSED_ON_KEY_PURPOSE_5[] = {{"XTS_AES", true}};

}  // namespace

const KeyPurposeTable KEY_PURPOSES = five_bit_key_purposes(
    OWN_FIRST, OWN_LAST, {.refused_on_key_purpose_5 = REFUSED_ON_KEY_PURPOSE_5});

const KeyCommandsTraits KEY_COMMANDS = {
    .purposes = &KEY_PURPOSES,
};

}  // namespace orvex::bramik
