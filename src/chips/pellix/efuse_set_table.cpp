/*
 * Sets PELLIX's calibration threshold, equal to its report's min_block_version, and its VDD_SPI
 * summary ending.
 */
#include "chips/pellix/efuse_set_table.h"

#include "efuse/sets/flash_voltage_text.h"

namespace orvex::pellix {

const EfuseSetTraits EFUSE_SET_TRAITS = {
    .calibration_threshold = 1,
    .summary_closing_text = vdd_spi_summary_text,
};

}  // namespace orvex::pellix
