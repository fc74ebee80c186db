#pragma once

#include "efuse/controller/controller_traits.h"

namespace orvex {

// How QUARN's eFuse controller differs from the other Reed-Solomon controllers.
extern const ControllerTraits QUARN_CONTROLLER_TRAITS;

}  // namespace orvex
