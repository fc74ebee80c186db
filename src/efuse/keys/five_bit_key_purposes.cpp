/*
 * Joins the row runs shared by chips with five-bit key purposes to the chip's own runs, replacing
 * any custom-purpose width in the caller's rules with 5.
 */
#include "efuse/keys/five_bit_key_purposes.h"

namespace orvex {

KeyPurposeTable five_bit_key_purposes(std::span<const KeyPurposeRow> own_first,
                                      std::span<const KeyPurposeRow> own_last,
                                      KeyPurposeRules rules) {
    rules.custom_purpose_width = 5;
    return KeyPurposeTable({USER_AND_ECDSA_KEYS, own_first, HMAC_PURPOSES, SECURE_BOOT_DIGESTS,
                            own_last, ECDSA_CURVE_PURPOSES},
                           rules);
}

}  // namespace orvex
