#include "chips/rostik/controller_traits.h"

namespace orvex::rostik {
namespace {

constexpr int ACCEPTED_XTAL_MHZ[] = {26, 40};
// EFUSE_TPGM_INACTIVE by crystal, written after the common timing fields.
constexpr XtalValue TPGM_INACTIVE[] = {{40, 200}, {26, 130}};

}  // namespace

const ControllerTraits CONTROLLER_TRAITS = {
    .accepted_xtal_mhz = ACCEPTED_XTAL_MHZ,
    .xtal_message = "The eFuse supports only xtal=26M and 40M (xtal was {f})",
    .timing = TimingSetup::common,
    .tpgm_inactive = TPGM_INACTIVE,
    .error_line_period = false,
};

}  // namespace orvex::rostik
