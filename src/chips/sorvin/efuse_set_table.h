#pragma once

#include "efuse/chip_parts.h"

namespace orvex::sorvin {

// How the eFuse set of SORVIN differs from the other Reed-Solomon chips.
extern const EfuseSetTraits EFUSE_SET_TRAITS;

}  // namespace orvex::sorvin
