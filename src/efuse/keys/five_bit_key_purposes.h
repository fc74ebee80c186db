#pragma once

#include <span>

#include "efuse/keys/key_purpose_table.h"

namespace orvex {

// The rows every chip with five-bit key purposes lists first.
inline constexpr KeyPurposeRow USER_AND_ECDSA_KEYS[] = {
    named_purpose("USER"), named_purpose("ECDSA_KEY_P256"), named_purpose("ECDSA_KEY")};

// The table of a chip with five-bit key purposes: the user and ECDSA key rows, the chip's
// `own_first` rows, the HMAC purposes, the secure-boot digests, its `own_last` rows and the ECDSA
// curve purposes, then five-bit custom purposes. `rules` holds the chip's other rules.
KeyPurposeTable five_bit_key_purposes(std::span<const KeyPurposeRow> own_first,
                                      std::span<const KeyPurposeRow> own_last,
                                      KeyPurposeRules rules);

}  // namespace orvex
