#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "efuse/bit_string.h"

namespace orvex {

// How a MAC address text is read for one field.
struct MacInputRules {
    std::size_t length = 6;  // bytes: 6, or 8 for an EUI-64 address
    // Keep only the text before the first blank before counting colons (a calculated MAC shows its
    // block check after a blank, and its shown text is read back when the value is refreshed).
    bool cut_at_blank_first = false;
    // Drop everything from the first blank on once the colons are removed.
    bool drop_after_blank = false;
    // Refuse group addresses (lowest bit of the first byte set).
    bool require_unicast = true;
};

// The address bytes in typed order, or FatalError with the message for the user.
Bytes parse_mac_address(const std::optional<std::string>& text, const MacInputRules& rules);

// "aa:bb:cc:dd:ee:ff": the bytes as two lowercase hexadecimal digits joined by colons.
std::string mac_address_text(const Bytes& bytes);

// The 1-Wire CRC (CRC-8/MAXIM-DOW): reflected polynomial 0x8C, start 0, no final XOR.
std::uint8_t crc8_maxim(const Bytes& bytes);

// "(OK)", or "(Block{block} has ERRORS:{n} FAIL:{True|False})" with an optional full stop.
std::string mac_block_check_text(int block, int num_errors, bool fail, bool full_stop);

// "(CRC 0x12 OK)" or "(CRC 0x12 invalid - calculated 0x34)".
std::string mac_crc_check_text(std::uint64_t stored, std::uint64_t computed);

}  // namespace orvex
