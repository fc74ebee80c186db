/*
 * Sets the calibration threshold for ULVAR's eFuse set to 1.
 */
#include "chips/ulvar/efuse_set_table.h"

namespace orvex::ulvar {

const EfuseSetTraits EFUSE_SET_TRAITS = {
    .calibration_threshold = 1,
};

}  // namespace orvex::ulvar
