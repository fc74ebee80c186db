/*
 * Defines YSOLT's ADC report as a fixed list of lines, offered from block version 2.
 */
#include "chips/ysolt/chip_commands.h"

#include <string>
#include <vector>

#include "efuse/chip_commands/adc_report_lines.h"

namespace orvex::ysolt {
namespace {

std::vector<AdcReportLine> adc_lines() {
    std::vector<AdcReportLine> lines{temperature_line(), heading_line(""), heading_line("ADC1:")};
    add_numbered_lines(lines, "ADC1_", "AVE_INITCODE_ATTEN", 0, 3, "", 25);
    add_numbered_lines(lines, "ADC1_", "HI_DOUT_ATTEN", 0, 3, "", 25);
    // The number goes between the two name parts, as in ADC1_CH0_ATTEN0_INITCODE_DIFF. The ranges
    // match those required in description.cpp.
    add_numbered_lines(lines, "ADC1_", "CH", 0, 4, "_ATTEN0_INITCODE_DIFF", 25);
    return lines;
}

}  // namespace

const ChipCommandsTraits CHIP_COMMANDS{
    .adc_report = {.form = AdcReportForm::fixed_lines, .min_block_version = 2, .lines = adc_lines},
};

}  // namespace orvex::ysolt
