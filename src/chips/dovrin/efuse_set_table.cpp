#include "chips/dovrin/efuse_set_table.h"

#include "chips/dovrin/controller_traits.h"

namespace orvex::dovrin {

const EfuseSetTraits EFUSE_SET_TRAITS = {
    .key = "dovrin",
    // Calibration fields only with skip_connect or when one of them is looked up.
    .calibration_threshold = std::nullopt,
    .controller = &CONTROLLER_TRAITS,
};

}  // namespace orvex::dovrin
