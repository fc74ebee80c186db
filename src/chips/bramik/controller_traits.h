#pragma once

#include "efuse/controller/controller_traits.h"

namespace orvex {

// How BRAMIK's eFuse controller differs from the other Reed-Solomon controllers.
extern const ControllerTraits BRAMIK_CONTROLLER_TRAITS;

}  // namespace orvex
