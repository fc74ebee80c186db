#pragma once

#include "efuse/chip_description.h"

namespace orvex::rostik {

// Everything the program knows about ROSTIK: where it differs from the other chips.
const ChipDescription& description();

}  // namespace orvex::rostik
