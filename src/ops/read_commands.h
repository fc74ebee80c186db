#pragma once

namespace orvex {

class KovaEfusesBase;

namespace commands {

// Prints the custom MAC address as its field shows it (the address and its CRC state).
void get_custom_mac(KovaEfusesBase& efuses);

}  // namespace commands
}  // namespace orvex
