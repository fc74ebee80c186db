#include "chips/dovrin/efuse_set_table.h"

namespace orvex::dovrin {

const EfuseSetTraits EFUSE_SET_TRAITS = {
    // Calibration fields only with skip_connect or when one of them is looked up.
    .calibration_threshold = std::nullopt,
};

}  // namespace orvex::dovrin
