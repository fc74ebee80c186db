#pragma once

#include "efuse/chip_parts.h"

namespace orvex::wexa {

// How the eFuse set of WEXA differs from the other Reed-Solomon chips.
extern const EfuseSetTraits EFUSE_SET_TRAITS;

}  // namespace orvex::wexa
