#pragma once

#include "efuse/controller/controller_traits.h"

namespace orvex {

// How ROSTIK's eFuse controller differs from the other Reed-Solomon controllers.
extern const ControllerTraits ROSTIK_CONTROLLER_TRAITS;

}  // namespace orvex
