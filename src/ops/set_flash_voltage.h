#pragma once

#include <string>

namespace orvex {

class KovaEfusesBase;
struct FlashVoltageTraits;

// set-flash-voltage ("1.8V", "3.3V" or "OFF"): checks that the request can still be met, explains
// it, stages the regulator switches it needs and burns them unless in batch mode.
void set_flash_voltage(KovaEfusesBase& efuses, const FlashVoltageTraits& traits,
                       const std::string& voltage);

}  // namespace orvex
