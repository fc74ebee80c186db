/*
 * Holds the constant set-flash-voltage table for VDD_SPI; refuses_every_request is left at its
 * default, false, and the initialisers must follow the member order of FlashVoltageTraits.
 */
#include "efuse/chip_commands/vdd_spi_flash_voltage.h"

namespace orvex {

const FlashVoltageTraits VDD_SPI_FLASH_VOLTAGE{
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

}  // namespace orvex
