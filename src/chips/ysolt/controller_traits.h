#pragma once

#include "efuse/controller/controller_traits.h"

namespace orvex {

// How YSOLT's eFuse controller differs from the other Reed-Solomon controllers.
extern const ControllerTraits YSOLT_CONTROLLER_TRAITS;

}  // namespace orvex
