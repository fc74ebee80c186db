/*
 * Builds the rows of PELLIX's ADC calibration report and ties them, with the shared VDD_SPI flash
 * voltage table, into the one constant that the chip description points to.
 */
#include "chips/pellix/chip_commands.h"

#include <string>
#include <vector>

#include "efuse/chip_commands/adc_report_lines.h"
#include "efuse/chip_commands/vdd_spi_flash_voltage.h"

namespace orvex::pellix {
namespace {

std::vector<AdcReportLine> adc_lines() {
    std::vector<AdcReportLine> lines{temperature_line(),
                                     {padded_label("TADC_CALIB", 20), "ADC_CALIB", true, "C"}};
    // The level varies slowest, so the H rows for A1 and A2 both come before the first L row.
    for (const char* level : {"H", "L"}) {
        for (const char* adc : {"1", "2"}) {
            add_numbered_lines(lines, "", std::string("RTCCALIB_V1IDX_A") + adc, 0, 3, level, 20);
        }
    }
    return lines;
}

}  // namespace

const ChipCommandsTraits CHIP_COMMANDS{
    .flash_voltage = &VDD_SPI_FLASH_VOLTAGE,
    .adc_report = {.form = AdcReportForm::fixed_lines, .min_block_version = 1, .lines = adc_lines},
};

}  // namespace orvex::pellix
