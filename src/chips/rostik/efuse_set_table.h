#pragma once

#include "efuse/chip_parts.h"

namespace orvex::rostik {

// How the eFuse set of ROSTIK differs from the other Reed-Solomon chips.
extern const EfuseSetTraits EFUSE_SET_TRAITS;

}  // namespace orvex::rostik
