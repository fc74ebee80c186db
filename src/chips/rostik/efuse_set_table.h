#pragma once

#include "efuse/sets/efuse_set_traits.h"

namespace orvex::rostik {

// How the eFuse set of ROSTIK differs from the other Reed-Solomon chips.
extern const EfuseSetTraits EFUSE_SET_TRAITS;

}  // namespace orvex::rostik
