#pragma once

#include <string>

namespace orvex {

// The chip key of a display name: lower case, hyphens removed ("XY-Z1" -> "xyz1").
std::string strip_chip_name(const std::string& display_name);

}  // namespace orvex
