#pragma once

#include <string>

namespace orvex {

class SerialPort;

// Resets the chip into its loader with the modem-line sequence of `mode` ("default-reset",
// "usb-reset"; "no-reset" and "no-reset-no-sync" do nothing). A port without modem lines (a
// pseudo-terminal) cannot reset anything: the sequence stops at once, without its pauses.
void reset_chip(SerialPort& port, const std::string& mode);

// True when the mode synchronises with the loader after the reset.
bool mode_syncs(const std::string& mode);

}  // namespace orvex
