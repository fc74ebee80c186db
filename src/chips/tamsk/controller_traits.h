#pragma once

#include "efuse/controller/controller_traits.h"

namespace orvex {

// How TAMSK's eFuse controller differs from the other Reed-Solomon controllers.
extern const ControllerTraits TAMSK_CONTROLLER_TRAITS;

}  // namespace orvex
