#pragma once

#include "efuse/sets/efuse_set_traits.h"

namespace orvex::quarn {

// How the eFuse set of QUARN differs from the other Reed-Solomon chips.
extern const EfuseSetTraits EFUSE_SET_TRAITS;

}  // namespace orvex::quarn
