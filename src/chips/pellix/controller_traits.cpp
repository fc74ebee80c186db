#include "chips/pellix/controller_traits.h"

namespace orvex::pellix {
// The crystals the controller supports are the rows of its timing tables.

const ControllerTraits CONTROLLER_TRAITS = {
    .xtal_message = "The eFuse supports only xtal=80M, 40M and 20M (xtal was {f}).",
    .timing = TimingSetup::per_crystal_tables,
};

}  // namespace orvex::pellix
