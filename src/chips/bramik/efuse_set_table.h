#pragma once

#include "efuse/chip_parts.h"

namespace orvex::bramik {

// How the eFuse set of BRAMIK differs from the other Reed-Solomon chips.
extern const EfuseSetTraits EFUSE_SET_TRAITS;

}  // namespace orvex::bramik
