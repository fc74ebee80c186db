/*
 * Sets the calibration threshold for VESKO's eFuse set to 1.
 */
#include "chips/vesko/efuse_set_table.h"

namespace orvex::vesko {

const EfuseSetTraits EFUSE_SET_TRAITS = {
    .calibration_threshold = 1,
};

}  // namespace orvex::vesko
