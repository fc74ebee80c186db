#pragma once

#include "efuse/controller/controller_traits.h"

namespace orvex::pellix {

// How PELLIX's eFuse controller differs from the other Reed-Solomon controllers.
extern const ControllerTraits CONTROLLER_TRAITS;

}  // namespace orvex::pellix
