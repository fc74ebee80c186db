#include "chips/vesko/efuse_set_table.h"

#include "chips/vesko/controller_traits.h"

namespace orvex::vesko {

const EfuseSetTraits EFUSE_SET_TRAITS = {
    .key = "vesko",
    .calibration_threshold = 1,
    .controller = &CONTROLLER_TRAITS,
};

}  // namespace orvex::vesko
