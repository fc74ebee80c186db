#pragma once

#include <span>
#include <string_view>

namespace orvex::wexa {

// The BLOCK0 fields WEXA burns last, in a separate burn: its secure boot has no flash-encryption
// counter to hold back.
extern const std::span<const std::string_view> POSTPONED_BLOCK0_FIELDS;

}  // namespace orvex::wexa
