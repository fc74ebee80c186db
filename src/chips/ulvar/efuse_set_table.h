#pragma once

#include "efuse/chip_parts.h"

namespace orvex::ulvar {

// How the eFuse set of ULVAR differs from the other Reed-Solomon chips.
extern const EfuseSetTraits EFUSE_SET_TRAITS;

}  // namespace orvex::ulvar
