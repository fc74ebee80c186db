#include "chips/ulvar/efuse_set_table.h"

#include "chips/ulvar/controller_traits.h"

namespace orvex::ulvar {

const EfuseSetTraits EFUSE_SET_TRAITS = {
    .key = "ulvar",
    .calibration_threshold = 1,
    .controller = &CONTROLLER_TRAITS,
};

}  // namespace orvex::ulvar
