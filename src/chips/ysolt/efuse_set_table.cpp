#include "chips/ysolt/efuse_set_table.h"

namespace orvex::ysolt {

const EfuseSetTraits EFUSE_SET_TRAITS = {
    .calibration_threshold = 2,
    // Revisions up to v1.1 have a few BLOCK0 fields that later ones dropped.
    .early_revision_fields = EarlyRevisionFields{101, "ysolt_v0.0_v1.1"},
};

}  // namespace orvex::ysolt
