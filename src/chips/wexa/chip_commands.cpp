#include "chips/wexa/chip_commands.h"

namespace orvex::wexa {
namespace {

// The command is offered, but the chip's flash supply cannot be set by eFuses.
const FlashVoltageTraits FLASH_VOLTAGE{
    .refuses_every_request = true,
    .help = "Permanently set the internal flash voltage regulator to either 1.8V, 3.3V or OFF.",
    .short_help = "Set internal flash voltage regulator.",
};

}  // namespace

const ChipCommandsTraits CHIP_COMMANDS{
    .flash_voltage = &FLASH_VOLTAGE,
    .adc_report = {.form = AdcReportForm::calibration_listing, .min_block_version = 1},
};

}  // namespace orvex::wexa
