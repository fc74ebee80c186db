#pragma once

namespace orvex {

class KovaEfusesBase;
struct AdcReport;

namespace commands {

// Prints the chip's calibration report in the form its table names. Every field a fixed list
// names is looked up before anything is printed; a missing one is a FatalError naming it.
void adc_info(KovaEfusesBase& efuses, const AdcReport& report);

}  // namespace commands
}  // namespace orvex
