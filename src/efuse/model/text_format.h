#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Small formatting helpers for the model's fixed-layout messages.
namespace orvex::text {

// `s` padded with blanks on the right (left-aligned) or left (right-aligned) to `width`.
std::string left(const std::string& s, std::size_t width);
std::string right(const std::string& s, std::size_t width);
// Lowercase hexadecimal without prefix; `digits` pads with zeros.
std::string hex(std::uint64_t value, int digits = 0);
// ['A', 'B'] (the list form of names in messages).
std::string name_list(const std::vector<std::string>& names);

}  // namespace orvex::text
