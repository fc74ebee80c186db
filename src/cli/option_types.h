#pragma once

#include <string>
#include <vector>

// Value types of the global connection options. Each check gives the problem with a value as a
// text naming the accepted values (empty when the value is fine); the parser reports it as a
// usage error (exit code 2).
namespace orvex {

// The reset modes a link can perform before connecting, in the order the help lists them.
inline const std::vector<std::string> RESET_MODES = {"default-reset", "usb-reset", "no-reset",
                                                     "no-reset-no-sync"};

// One of `choices`, compared exactly.
std::string choice_problem(const std::vector<std::string>& choices, const std::string& value);
// "auto" or one of the chip keys.
std::string chip_problem(const std::vector<std::string>& chip_keys, const std::string& value);
// A serial port device name (not opened here).
std::string serial_port_problem(const std::string& value);

// The choices as the help shows them: "[a|b|c]".
std::string choices_text(const std::vector<std::string>& choices);

}  // namespace orvex
