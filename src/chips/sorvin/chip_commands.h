#pragma once

#include "efuse/chip_commands/chip_commands_traits.h"

namespace orvex::sorvin {

// SORVIN's forms of set-flash-voltage, adc-info and the custom MAC commands.
extern const ChipCommandsTraits CHIP_COMMANDS;

}  // namespace orvex::sorvin
