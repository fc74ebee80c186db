#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvex {

// "Error(s) in BLOCK{id} [ERRORS:{num_errors} FAIL:{fail}]", with a final period when asked.
std::string block_error_line(int block_id, int num_errors, bool fail, bool period);

// A register's name left-aligned in 27 characters, a blank and its value as "0x%08x".
std::string status_register_line(std::string_view name, std::uint32_t value);

// `text` with every "{f}" replaced by the crystal frequency.
std::string with_frequency(std::string_view text, int xtal_mhz);

}  // namespace orvex
