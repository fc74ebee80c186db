#pragma once

#include "efuse/chip_parts.h"

namespace orvex::pellix {

// How the eFuse set of PELLIX differs from the other Reed-Solomon chips.
extern const EfuseSetTraits EFUSE_SET_TRAITS;

}  // namespace orvex::pellix
