#pragma once

#include "efuse/chip_parts.h"

namespace orvex::vesko {

// How the eFuse set of VESKO differs from the other Reed-Solomon chips.
extern const EfuseSetTraits EFUSE_SET_TRAITS;

}  // namespace orvex::vesko
