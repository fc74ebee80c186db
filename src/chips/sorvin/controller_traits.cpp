/*
 * Limits SORVIN to a 40 MHz crystal with the common timing setup; the accepted list and the
 * message text must name the same frequency.
 */
#include "chips/sorvin/controller_traits.h"

namespace orvex::sorvin {
namespace {

constexpr int ACCEPTED_XTAL_MHZ[] = {40};

}  // namespace

const ControllerTraits CONTROLLER_TRAITS = {
    .accepted_xtal_mhz = ACCEPTED_XTAL_MHZ,
    .xtal_message = "The eFuse supports only xtal=40M (xtal was {f}).",
    .timing = TimingSetup::common,
    .timeout_message = "Timed out waiting for eFuse controller command to complete.",
};

}  // namespace orvex::sorvin
