#include "chips/wexa/efuse_set_table.h"

#include "chips/wexa/controller_hooks.h"
#include "chips/wexa/controller_traits.h"

namespace orvex::wexa {

const EfuseSetTraits EFUSE_SET_TRAITS = {
    .key = "wexa",
    .calibration_threshold = 1,
    .controller = &CONTROLLER_TRAITS,
    .postponed_block0_fields = postponed_block0_fields,
};

}  // namespace orvex::wexa
