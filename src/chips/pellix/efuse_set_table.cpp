#include "chips/pellix/efuse_set_table.h"

#include "chips/pellix/controller_traits.h"
#include "efuse/sets/flash_voltage_text.h"

namespace orvex::pellix {

const EfuseSetTraits EFUSE_SET_TRAITS = {
    .key = "pellix",
    .calibration_threshold = 1,
    .controller = &CONTROLLER_TRAITS,
    .summary_closing_text = vdd_spi_summary_text,
};

}  // namespace orvex::pellix
