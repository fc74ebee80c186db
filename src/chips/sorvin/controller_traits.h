#pragma once

#include "efuse/controller/controller_traits.h"

namespace orvex {

// How SORVIN's eFuse controller differs from the other Reed-Solomon controllers.
extern const ControllerTraits SORVIN_CONTROLLER_TRAITS;

}  // namespace orvex
