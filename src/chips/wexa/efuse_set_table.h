#pragma once

#include "efuse/sets/efuse_set_traits.h"

namespace orvex::wexa {

// How the eFuse set of WEXA differs from the other Reed-Solomon chips.
extern const EfuseSetTraits EFUSE_SET_TRAITS;

}  // namespace orvex::wexa
