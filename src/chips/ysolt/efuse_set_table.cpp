#include "chips/ysolt/efuse_set_table.h"

#include "chips/ysolt/controller_traits.h"

namespace orvex::ysolt {

const EfuseSetTraits EFUSE_SET_TRAITS = {
    .key = "ysolt",
    .calibration_threshold = 2,
    .controller = &CONTROLLER_TRAITS,
    // Revisions up to v1.1 have a few BLOCK0 fields that later ones dropped.
    .early_revision_fields = EarlyRevisionFields{101, "ysolt_v0.0_v1.1"},
};

}  // namespace orvex::ysolt
