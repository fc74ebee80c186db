#pragma once

#include "efuse/chip_parts.h"

namespace orvex::cadrel {

// How the eFuse set of CADREL differs from the other Reed-Solomon chips.
extern const EfuseSetTraits EFUSE_SET_TRAITS;

}  // namespace orvex::cadrel
