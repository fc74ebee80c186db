#include "chips/cadrel/efuse_set_table.h"

#include "chips/cadrel/controller_traits.h"

namespace orvex::cadrel {

const EfuseSetTraits EFUSE_SET_TRAITS = {
    .key = "cadrel",
    .calibration_threshold = 1,
    .controller = &CONTROLLER_TRAITS,
    // The definitions changed with revision v3.0.
    .revision_definitions = RevisionDefinitions{300, "cadrel_v3.0"},
};

}  // namespace orvex::cadrel
