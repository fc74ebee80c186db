#include "chips/pellix/chip_commands.h"

#include <string>
#include <vector>

#include "efuse/chip_commands/adc_report_lines.h"

namespace orvex::pellix {
namespace {

const FlashVoltageTraits FLASH_VOLTAGE{
    .supply = "VDD_SPI",
    .force_field = "VDD_SPI_FORCE",
    .regulator_field = "VDD_SPI_XPD",
    .tieh_field = "VDD_SPI_TIEH",
    .full_stops = false,
    .help =
        "Permanently set the internal flash voltage regulator to either 1.8V, 3.3V or OFF. "
        "This means GPIO45 can be high or low at reset without changing the flash voltage.",
    .short_help = "Permanently set the internal flash voltage regulator.",
};

std::vector<AdcReportLine> adc_lines() {
    std::vector<AdcReportLine> lines{temperature_line(),
                                     {padded_label("TADC_CALIB", 20), "ADC_CALIB", true, "C"}};
    for (const char* level : {"H", "L"}) {
        for (const char* adc : {"1", "2"}) {
            add_numbered_lines(lines, "", std::string("RTCCALIB_V1IDX_A") + adc, 0, 3, level, 20);
        }
    }
    return lines;
}

}  // namespace

const ChipCommandsTraits CHIP_COMMANDS{
    .flash_voltage = &FLASH_VOLTAGE,
    .adc_report = {.form = AdcReportForm::fixed_lines,
                   .min_block_version = 1,
                   .lines = adc_lines()},
};

}  // namespace orvex::pellix
