#pragma once

#include "efuse/controller/controller_traits.h"

namespace orvex {

// How CADREL's eFuse controller differs from the other Reed-Solomon controllers.
extern const ControllerTraits CADREL_CONTROLLER_TRAITS;

}  // namespace orvex
