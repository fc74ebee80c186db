#include "chips/rostik/efuse_set_table.h"

#include "chips/rostik/controller_traits.h"

namespace orvex::rostik {

const EfuseSetTraits EFUSE_SET_TRAITS = {
    .key = "rostik",
    .calibration_threshold = 1,
    .controller = &CONTROLLER_TRAITS,
};

}  // namespace orvex::rostik
