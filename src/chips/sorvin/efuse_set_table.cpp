#include "chips/sorvin/efuse_set_table.h"

#include "chips/sorvin/controller_traits.h"

namespace orvex::sorvin {

const EfuseSetTraits EFUSE_SET_TRAITS = {
    .key = "sorvin",
    .calibration_threshold = 100,
    .controller = &CONTROLLER_TRAITS,
};

}  // namespace orvex::sorvin
