/*
 * Sets WEXA's calibration threshold and plugs in its own function for the postponed fields.
 */
#include "chips/wexa/efuse_set_table.h"

#include "chips/wexa/controller_hooks.h"

namespace orvex::wexa {

const EfuseSetTraits EFUSE_SET_TRAITS = {
    .calibration_threshold = 1,
    .postponed_block0_fields = postponed_block0_fields,
};

}  // namespace orvex::wexa
