/*
 * Selects the calibration-listing ADC report for TAMSK, from block version 1.
 */
#include "chips/tamsk/chip_commands.h"

namespace orvex::tamsk {

const ChipCommandsTraits CHIP_COMMANDS{
    .adc_report = {.form = AdcReportForm::calibration_listing, .min_block_version = 1},
};

}  // namespace orvex::tamsk
