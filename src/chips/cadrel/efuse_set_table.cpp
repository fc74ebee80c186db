#include "chips/cadrel/efuse_set_table.h"

namespace orvex::cadrel {

const EfuseSetTraits EFUSE_SET_TRAITS = {
    .calibration_threshold = 1,
    // The definitions changed with revision v3.0.
    .revision_definitions = RevisionDefinitions{300, "cadrel_v3.0"},
};

}  // namespace orvex::cadrel
