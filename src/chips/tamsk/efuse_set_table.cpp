/*
 * Sets the calibration threshold for TAMSK's eFuse set to 1.
 */
#include "chips/tamsk/efuse_set_table.h"

namespace orvex::tamsk {

const EfuseSetTraits EFUSE_SET_TRAITS = {
    .calibration_threshold = 1,
};

}  // namespace orvex::tamsk
