#pragma once

#include "efuse/controller/controller_traits.h"

namespace orvex {

// How ULVAR's eFuse controller differs from the other Reed-Solomon controllers.
extern const ControllerTraits ULVAR_CONTROLLER_TRAITS;

}  // namespace orvex
