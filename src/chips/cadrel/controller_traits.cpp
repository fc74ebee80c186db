/*
 * Accepts only a 40 MHz crystal for CADREL, supplies the message about it and selects no timing
 * setup.
 */
#include "chips/cadrel/controller_traits.h"

namespace orvex::cadrel {
namespace {

constexpr int ACCEPTED_XTAL_MHZ[] = {40};

}  // namespace

const ControllerTraits CONTROLLER_TRAITS = {
    .accepted_xtal_mhz = ACCEPTED_XTAL_MHZ,
    .xtal_message = "The eFuse supports only xtal=40M (xtal was {f}",
    .timing = TimingSetup::none,
};

}  // namespace orvex::cadrel
