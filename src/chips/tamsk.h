#pragma once

#include "efuse/chip_description.h"

namespace orvex::tamsk {

// Everything the program knows about TAMSK: where it differs from the other chips.
const ChipDescription& description();

}  // namespace orvex::tamsk
