#pragma once

#include "efuse/controller/controller_traits.h"

namespace orvex {

// How VESKO's eFuse controller differs from the other Reed-Solomon controllers.
extern const ControllerTraits VESKO_CONTROLLER_TRAITS;

}  // namespace orvex
