#pragma once

#include "efuse/chip_commands/chip_commands_traits.h"

namespace orvex {

// set-flash-voltage of the chips whose flash supply (VDD_SPI) is set by VDD_SPI_FORCE,
// VDD_SPI_XPD and VDD_SPI_TIEH instead of the GPIO45 strap.
extern const FlashVoltageTraits VDD_SPI_FLASH_VOLTAGE;

}  // namespace orvex
