#pragma once

#include "efuse/chip_parts.h"

namespace orvex::dovrin {

// How the eFuse set of DOVRIN differs from the other Reed-Solomon chips.
extern const EfuseSetTraits EFUSE_SET_TRAITS;

}  // namespace orvex::dovrin
