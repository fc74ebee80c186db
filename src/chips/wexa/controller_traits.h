#pragma once

#include "efuse/controller/controller_traits.h"

namespace orvex {

// How WEXA's eFuse controller differs from the other Reed-Solomon controllers.
extern const ControllerTraits WEXA_CONTROLLER_TRAITS;

}  // namespace orvex
