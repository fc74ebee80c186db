/*
 * Builds QUARN's ADC calibration report in print order, the shared OCODE opening, then ADC1, then
 * ADC2 under its own heading, and publishes it with the VDD_SPI flash voltage table.
 */
#include "chips/quarn/chip_commands.h"

#include <string>
#include <vector>

#include "efuse/chip_commands/adc_report_lines.h"
#include "efuse/chip_commands/vdd_spi_flash_voltage.h"

namespace orvex::quarn {
namespace {

std::vector<AdcReportLine> adc_lines() {
    std::vector<AdcReportLine> lines = ocode_report_start(17);
    add_attenuation_lines(lines, "ADC1", 3, 3, 17);
    // The heading must be pushed before the ADC2 rows, because rows are only ever appended here.
    lines.push_back(heading_line("ADC2:"));
    add_attenuation_lines(lines, "ADC2", 3, 2, 17);
    return lines;
}

}  // namespace

const ChipCommandsTraits CHIP_COMMANDS{
    .flash_voltage = &VDD_SPI_FLASH_VOLTAGE,
    .adc_report = {.form = AdcReportForm::fixed_lines,
                   .min_block_version = 100,
                   .empty_line_first = true,
                   .lines = adc_lines},
};

}  // namespace orvex::quarn
