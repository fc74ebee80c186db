#include "chips/wexa/controller_traits.h"

namespace orvex::wexa {
// The controller is used with the timing it comes up with: the crystal is not checked.

const ControllerTraits CONTROLLER_TRAITS = {
    .timing = TimingSetup::none,
    .timeout_message = "Timed out waiting for Efuse controller command to complete",
    .error_line_period = false,
    .recovery = &orvex::RECOVERY_MESSAGES_NO_PERIOD,
};

}  // namespace orvex::wexa
