/*
 * Defines ULVAR's ADC report as a fixed list of lines, built by adc_lines().
 */
#include "chips/ulvar/chip_commands.h"

#include <string>
#include <vector>

#include "efuse/chip_commands/adc_report_lines.h"

namespace orvex::ulvar {
namespace {

std::vector<AdcReportLine> adc_lines() {
    std::vector<AdcReportLine> lines = ocode_report_start(22);
    add_attenuation_lines(lines, "ADC1", 3, 3, 21);
    // The channel bounds match the ADC1_INIT_CODE_ATTEN0_CH range required in description.cpp;
    // change them together.
    add_numbered_lines(lines, "ADC1_", "INIT_CODE_ATTEN0_CH", 0, 6, "", 21);
    return lines;
}

}  // namespace

const ChipCommandsTraits CHIP_COMMANDS{
    .adc_report = {.form = AdcReportForm::fixed_lines, .min_block_version = 1, .lines = adc_lines},
};

}  // namespace orvex::ulvar
