/*
 * Supplies this chip's data for the flash-voltage, ADC-report and custom-MAC commands. The shared
 * command code gets it through CHIP_COMMANDS, which points to the voltage texts and carries the
 * function that lists the ADC readings.
 */
#include "chips/lumet/chip_commands.h"

#include <string>
#include <vector>

#include "efuse/chip_commands/adc_report_lines.h"

namespace orvex::lumet {
namespace {

const FlashVoltageTraits FLASH_VOLTAGE{
    .supply = "VDD_SDIO",
    .force_field = "XPD_SDIO_FORCE",
    .regulator_field = "XPD_SDIO_REG",
    .tieh_field = "XPD_SDIO_TIEH",
    .help =
        "Permanently set the internal flash voltage regulator to either 1.8V, 3.3V or OFF. "
        "This means GPIO12 can be high or low at reset without changing the flash voltage.",
    .short_help = "Permanently set the internal flash voltage regulator.",
};

// The reference voltage, then the two-point readings when BLOCK3 holds them.
std::vector<AdcReportLine> readings() {
    // Each reading pairs its printed label with the field that holds the value. Low has one more
    // space after it than High, which keeps the labels equally wide and the values in one column.
    return {
        heading_line("ADC readings stored in eFuse BLOCK3:"),
        {"    ADC1 Low reading  (150mV): ", "ADC1_TP_LOW", true},
        {"    ADC1 High reading (850mV): ", "ADC1_TP_HIGH", true},
        {"    ADC2 Low reading  (150mV): ", "ADC2_TP_LOW", true},
        {"    ADC2 High reading (850mV): ", "ADC2_TP_HIGH", true},
    };
}

}  // namespace

// FLASH_VOLTAGE has static storage, so the pointer stored here stays valid for the whole run.
const ChipCommandsTraits CHIP_COMMANDS{
    .flash_voltage = &FLASH_VOLTAGE,
    .adc_report = {.form = AdcReportForm::reference_voltage,
                   .lines = readings,
                   .vref_field = "ADC_VREF",
                   .readings_flag = "BLK3_PART_RESERVE"},
    .custom_mac = {.version_field = "MAC_VERSION"},
};

}  // namespace orvex::lumet
