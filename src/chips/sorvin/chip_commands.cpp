/*
 * Builds SORVIN's ADC calibration report, the shared OCODE opening followed by ADC1 rows only, and
 * publishes it for blocks of version 100 and up.
 */
#include "chips/sorvin/chip_commands.h"

#include <string>
#include <vector>

#include "efuse/chip_commands/adc_report_lines.h"

namespace orvex::sorvin {
namespace {

std::vector<AdcReportLine> adc_lines() {
    std::vector<AdcReportLine> lines = ocode_report_start(17);
    add_attenuation_lines(lines, "ADC1", 3, 3, 17);
    return lines;
}

}  // namespace

const ChipCommandsTraits CHIP_COMMANDS{
    .adc_report = {.form = AdcReportForm::fixed_lines,
                   .min_block_version = 100,
                   .lines = adc_lines},
};

}  // namespace orvex::sorvin
