#pragma once

#include <string>

namespace orvex::station {

// Why a run on a port failed, in short, from what it wrote to its error output: its fatal error,
// or else its last line.
std::string failure_of(const std::string& error_output);

}  // namespace orvex::station
