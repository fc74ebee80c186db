#pragma once

#include "efuse/chip_parts.h"

namespace orvex::zerret {

// How the eFuse set of ZERRET differs from the other Reed-Solomon chips.
extern const EfuseSetTraits EFUSE_SET_TRAITS;

}  // namespace orvex::zerret
