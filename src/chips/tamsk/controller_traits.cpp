/*
 * Describes TAMSK's controller: two accepted crystal frequencies and the common timing setup.
 */
#include "chips/tamsk/controller_traits.h"

namespace orvex::tamsk {
namespace {

// The message below spells out these values, so change both together.
constexpr int ACCEPTED_XTAL_MHZ[] = {40, 48};

}  // namespace

const ControllerTraits CONTROLLER_TRAITS = {
    .accepted_xtal_mhz = ACCEPTED_XTAL_MHZ,
    .xtal_message = "The eFuse supports only xtal=40M and 48M (xtal was {f}",
    .timing = TimingSetup::common,
    .error_line_period = false,
};

}  // namespace orvex::tamsk
