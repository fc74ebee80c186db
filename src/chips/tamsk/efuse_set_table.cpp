#include "chips/tamsk/efuse_set_table.h"

#include "chips/tamsk/controller_traits.h"

namespace orvex::tamsk {

const EfuseSetTraits EFUSE_SET_TRAITS = {
    .key = "tamsk",
    .calibration_threshold = 1,
    .controller = &CONTROLLER_TRAITS,
};

}  // namespace orvex::tamsk
