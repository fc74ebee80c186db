/*
 * Sets only ROSTIK's calibration threshold, equal to its report's min_block_version.
 */
#include "chips/rostik/efuse_set_table.h"

namespace orvex::rostik {

const EfuseSetTraits EFUSE_SET_TRAITS = {
    .calibration_threshold = 1,
};

}  // namespace orvex::rostik
