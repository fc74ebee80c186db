/*
 * Checks, before a burn, the burned and pending states of two USB switches and reports whether
 * this burn would leave both set.
 */
#include "chips/quarn/controller_hooks.h"

#include "core/log.h"

namespace orvex::quarn {

bool is_efuses_incompatible_for_burn(ControllerHost& host) {
    const FieldBurnState jtag = host.field_burn_state("DIS_USB_JTAG");
    const FieldBurnState serial = host.field_burn_state("DIS_USB_SERIAL_JTAG");
    // One pending switch beside a clear one passes; one already burned plus the other pending does
    // not.
    const bool incompatible = (jtag.burned && serial.pending) || (jtag.pending && serial.burned) ||
                              (jtag.pending && serial.pending);
    if (incompatible) {
        log::print(
            "DIS_USB_JTAG and DIS_USB_SERIAL_JTAG cannot be set together due to a bug in the ROM "
            "bootloader!");
    }
    return incompatible;
}

}  // namespace orvex::quarn
