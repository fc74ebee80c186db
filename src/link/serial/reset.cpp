#include "link/serial/reset.h"

#include <chrono>
#include <thread>

#include "link/serial/serial_port.h"

namespace orvex {
namespace {

using std::chrono::milliseconds;

// One step of a reset: the lines to set (DTR, RTS), then how long to hold them. On the usual
// adapter wiring RTS drives the chip's enable pin low and DTR its boot pin low.
struct LineStep {
    bool dtr;
    bool rts;
    milliseconds hold;
};

// Hold the chip in reset with the boot pin high, then release reset with the boot pin low, so
// the ROM starts its loader; then release the boot pin.
constexpr LineStep CLASSIC_RESET[] = {
    {false, true, milliseconds(100)},
    {true, false, milliseconds(50)},
    {false, false, milliseconds(0)},
};

// The chip's own USB bridge maps the lines differently: boot pin low first, then a reset pulse.
constexpr LineStep USB_BRIDGE_RESET[] = {
    {false, false, milliseconds(100)}, {true, false, milliseconds(100)},
    {false, true, milliseconds(0)},    {true, true, milliseconds(100)},
    {false, false, milliseconds(0)},
};

template <std::size_t N>
void run(SerialPort& port, const LineStep (&steps)[N]) {
    for (const LineStep& step : steps) {
        if (!port.set_modem_lines(step.dtr, step.rts)) {
            return;  // no modem lines: nothing to reset with
        }
        std::this_thread::sleep_for(step.hold);
    }
}

}  // namespace

void reset_chip(SerialPort& port, const std::string& mode) {
    if (mode == "default-reset") {
        run(port, CLASSIC_RESET);
    } else if (mode == "usb-reset") {
        run(port, USB_BRIDGE_RESET);
    }
}

bool mode_syncs(const std::string& mode) {
    return mode != "no-reset-no-sync";
}

}  // namespace orvex
