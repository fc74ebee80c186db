#pragma once

#include "efuse/chip_parts.h"

namespace orvex::tamsk {

// How the eFuse set of TAMSK differs from the other Reed-Solomon chips.
extern const EfuseSetTraits EFUSE_SET_TRAITS;

}  // namespace orvex::tamsk
