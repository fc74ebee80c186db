/*
 * Describes YSOLT's controller: a single accepted crystal frequency and the common timing setup.
 */
#include "chips/ysolt/controller_traits.h"

namespace orvex::ysolt {
namespace {

// The message below repeats this value.
constexpr int ACCEPTED_XTAL_MHZ[] = {32};

}  // namespace

const ControllerTraits CONTROLLER_TRAITS = {
    .accepted_xtal_mhz = ACCEPTED_XTAL_MHZ,
    .xtal_message = "The eFuse supports only xtal=32M (xtal was {f}",
    .timing = TimingSetup::common,
};

}  // namespace orvex::ysolt
