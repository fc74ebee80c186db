#pragma once

#include "efuse/controller/controller_traits.h"

namespace orvex {

// How DOVRIN's eFuse controller differs from the other Reed-Solomon controllers.
extern const ControllerTraits DOVRIN_CONTROLLER_TRAITS;

}  // namespace orvex
