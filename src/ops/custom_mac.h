#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "efuse/bit_string.h"
#include "efuse/model/efuse_value.h"

namespace orvex {

class KovaEfusesBase;

// The six bytes of the address; text goes through the CUSTOM_MAC field's value checker.
Bytes _convert_mac_to_bytes(KovaEfusesBase& efuses, const MacAddress& mac);

// The staging of burn-custom-mac: the address into CUSTOM_MAC (and 1 into `used_flag` when the
// chip has such a flag), refusing an address the burn cannot give; returns the bits CUSTOM_MAC
// holds after the burn. A refusal may leave part staged: callers keep a StagedDataGuard.
BitString stage_custom_mac(KovaEfusesBase& efuses, const MacAddress& mac,
                           std::string_view used_flag = {});

// Stages the address as stage_custom_mac does and burns it unless in batch mode; after the burn
// `show_custom_mac` shows what the chip now holds. An address that the burn cannot give (bits
// burned before that the new address lacks) is refused before anything is burned, and one that does
// not read back after the burn is a FatalError, never a success.
void burn_custom_mac(KovaEfusesBase& efuses, const MacAddress& mac,
                     const std::function<void()>& show_custom_mac, std::string_view used_flag = {});

namespace commands {

// Prints the custom MAC address as its field shows it (the address and its CRC state).
void get_custom_mac(KovaEfusesBase& efuses);
// The form of chips that keep a version with the address: the address only while the version
// field is above 0.
void get_custom_mac(KovaEfusesBase& efuses, std::string_view version_field);

}  // namespace commands
}  // namespace orvex
