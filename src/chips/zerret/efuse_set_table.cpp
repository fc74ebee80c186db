/*
 * Sets ZERRET's calibration threshold and leaves the other traits at their defaults.
 */
#include "chips/zerret/efuse_set_table.h"

namespace orvex::zerret {

const EfuseSetTraits EFUSE_SET_TRAITS = {
    .calibration_threshold = 2,
};

}  // namespace orvex::zerret
