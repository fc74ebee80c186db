/*
 * Sets the calibration threshold for SORVIN's eFuse set to 100.
 */
#include "chips/sorvin/efuse_set_table.h"

namespace orvex::sorvin {

const EfuseSetTraits EFUSE_SET_TRAITS = {
    .calibration_threshold = 100,
};

}  // namespace orvex::sorvin
