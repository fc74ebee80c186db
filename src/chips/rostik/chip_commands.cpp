/*
 * Builds ROSTIK's ADC calibration report, the shared OCODE opening followed by ADC1 rows, and
 * names the flag that marks a custom MAC as used.
 */
#include "chips/rostik/chip_commands.h"

#include <string>
#include <vector>

#include "efuse/chip_commands/adc_report_lines.h"

namespace orvex::rostik {
namespace {

std::vector<AdcReportLine> adc_lines() {
    std::vector<AdcReportLine> lines = ocode_report_start(17);
    // Each range has equal ends, so it yields one row: only attenuations 0 and 3 have fields here,
    // as in required_fields().
    add_numbered_lines(lines, "ADC1_", "INIT_CODE_ATTEN", 0, 0, "", 17);
    add_numbered_lines(lines, "ADC1_", "INIT_CODE_ATTEN", 3, 3, "", 17);
    add_numbered_lines(lines, "ADC1_", "CAL_VOL_ATTEN", 0, 0, "", 17);
    add_numbered_lines(lines, "ADC1_", "CAL_VOL_ATTEN", 3, 3, "", 17);
    return lines;
}

}  // namespace

const ChipCommandsTraits CHIP_COMMANDS{
    .adc_report = {.form = AdcReportForm::fixed_lines, .min_block_version = 1, .lines = adc_lines},
    .custom_mac = {.used_flag = "CUSTOM_MAC_USED"},
};

}  // namespace orvex::rostik
