#pragma once

#include "efuse/chip_parts.h"

namespace orvex::ysolt {

// How the eFuse set of YSOLT differs from the other Reed-Solomon chips.
extern const EfuseSetTraits EFUSE_SET_TRAITS;

}  // namespace orvex::ysolt
