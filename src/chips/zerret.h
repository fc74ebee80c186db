#pragma once

#include "efuse/chip_description.h"

namespace orvex::zerret {

// Everything the program knows about ZERRET: where it differs from the other chips.
const ChipDescription& description();

}  // namespace orvex::zerret
