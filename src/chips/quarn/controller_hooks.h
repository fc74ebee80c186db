#pragma once

#include "efuse/controller/controller_host.h"

namespace orvex::quarn {

// QUARN's ROM bootloader cannot start with both USB JTAG switches burned: true (and logged) when
// DIS_USB_JTAG and DIS_USB_SERIAL_JTAG would both be set after this burn. Two switches that are
// both burned already are not this burn's doing.
bool is_efuses_incompatible_for_burn(ControllerHost& host);

}  // namespace orvex::quarn
