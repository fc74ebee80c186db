#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

// Value types of the global connection options. Each is a CLI11 validator whose message names the
// option's accepted values, so a bad value is a usage error (exit code 2).
namespace orvex {

// The reset modes a link can perform before connecting, in the order the help lists them.
inline const std::vector<std::string> RESET_MODES = {"default-reset", "usb-reset", "no-reset",
                                                     "no-reset-no-sync"};

// One of `choices`, compared exactly.
CLI::Validator ChoiceType(const std::vector<std::string>& choices);
// "auto" or one of the chip keys.
CLI::Validator ChipType(const std::vector<std::string>& chip_keys);
// A serial port device name (not opened here).
CLI::Validator SerialPortType();
// One of RESET_MODES.
CLI::Validator ResetModeType();

// The choices as the help shows them: "[a|b|c]".
std::string choices_text(const std::vector<std::string>& choices);

}  // namespace orvex
