#pragma once

#include "efuse/chip_parts.h"

namespace orvex::quarn {

// How the eFuse set of QUARN differs from the other Reed-Solomon chips.
extern const EfuseSetTraits EFUSE_SET_TRAITS;

}  // namespace orvex::quarn
