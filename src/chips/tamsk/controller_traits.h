#pragma once

#include "efuse/controller/controller_traits.h"

namespace orvex::tamsk {

// How TAMSK's eFuse controller differs from the other Reed-Solomon controllers.
extern const ControllerTraits CONTROLLER_TRAITS;

}  // namespace orvex::tamsk
