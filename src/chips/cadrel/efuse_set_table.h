#pragma once

#include "efuse/sets/efuse_set_traits.h"

namespace orvex::cadrel {

// How the eFuse set of CADREL differs from the other Reed-Solomon chips.
extern const EfuseSetTraits EFUSE_SET_TRAITS;

}  // namespace orvex::cadrel
