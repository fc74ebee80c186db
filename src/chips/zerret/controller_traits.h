#pragma once

#include "efuse/controller/controller_traits.h"

namespace orvex {

// How ZERRET's eFuse controller differs from the other Reed-Solomon controllers.
extern const ControllerTraits ZERRET_CONTROLLER_TRAITS;

}  // namespace orvex
