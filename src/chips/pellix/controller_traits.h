#pragma once

#include "efuse/controller/controller_traits.h"

namespace orvex {

// How PELLIX's eFuse controller differs from the other Reed-Solomon controllers.
extern const ControllerTraits PELLIX_CONTROLLER_TRAITS;

}  // namespace orvex
