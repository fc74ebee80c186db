#include "chips/quarn/chip_commands.h"

#include <string>
#include <vector>

#include "efuse/chip_commands/adc_report_lines.h"

namespace orvex::quarn {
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
    std::vector<AdcReportLine> lines{temperature_line(), value_line("ADC OCode", 17, "OCODE"),
                                     heading_line("ADC1:")};
    add_attenuation_lines(lines, "ADC1", 3, 3, 17);
    lines.push_back(heading_line("ADC2:"));
    add_attenuation_lines(lines, "ADC2", 3, 2, 17);
    return lines;
}

}  // namespace

const ChipCommandsTraits CHIP_COMMANDS{
    .flash_voltage = &FLASH_VOLTAGE,
    .adc_report = {.form = AdcReportForm::fixed_lines,
                   .min_block_version = 100,
                   .empty_line_first = true,
                   .lines = adc_lines()},
};

}  // namespace orvex::quarn
