/*
 * Sets QUARN's calibration threshold, equal to its report's min_block_version, and hooks in the
 * USB switch check and VDD_SPI summary ending.
 */
#include "chips/quarn/efuse_set_table.h"

#include "chips/quarn/controller_hooks.h"
#include "efuse/sets/flash_voltage_text.h"

namespace orvex::quarn {

const EfuseSetTraits EFUSE_SET_TRAITS = {
    .calibration_threshold = 100,
    .incompatible_for_burn = is_efuses_incompatible_for_burn,
    .summary_closing_text = vdd_spi_summary_text,
};

}  // namespace orvex::quarn
