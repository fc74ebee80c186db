#include "chips/tamsk/key_purposes.h"

namespace orvex::tamsk {
namespace {

constexpr KeyPurposeRow OWN_FIRST[] = {named_purpose("USER"), named_purpose("ECDSA_KEY_P256"),
                                       named_purpose("ECDSA_KEY"), named_purpose("RESERVED"),
                                       named_purpose("XTS_AES_128_KEY")};
constexpr KeyPurposeRow OWN_LAST[] = {named_purpose("KM_INIT_KEY"),
                                      named_purpose("XTS_AES_128_PSRAM_KEY")};

}  // namespace

const KeyPurposeTable KEY_PURPOSES({OWN_FIRST, HMAC_PURPOSES, SECURE_BOOT_DIGESTS, OWN_LAST,
                                    ECDSA_CURVE_PURPOSES},
                                   {
                                       .custom_purpose_width = 5,
                                       .full_stop = true,
                                   });

const KeyCommandsTraits KEY_COMMANDS = {
    .purposes = &KEY_PURPOSES,
};

}  // namespace orvex::tamsk
