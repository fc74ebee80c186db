#include "chips/zerret/efuse_set_table.h"

#include "chips/zerret/controller_traits.h"

namespace orvex::zerret {

const EfuseSetTraits EFUSE_SET_TRAITS = {
    .key = "zerret",
    .calibration_threshold = 2,
    .controller = &CONTROLLER_TRAITS,
};

}  // namespace orvex::zerret
