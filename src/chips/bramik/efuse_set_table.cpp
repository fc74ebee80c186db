#include "chips/bramik/efuse_set_table.h"

#include "chips/bramik/controller_traits.h"

namespace orvex::bramik {

const EfuseSetTraits EFUSE_SET_TRAITS = {
    .key = "bramik",
    // Calibration fields only with skip_connect or when one of them is looked up.
    .calibration_threshold = std::nullopt,
    .controller = &CONTROLLER_TRAITS,
};

}  // namespace orvex::bramik
