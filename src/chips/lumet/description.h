#pragma once

#include "efuse/chip_description.h"

namespace orvex::lumet {

// Everything the program knows about LUMET, the classic chip: its own controller, eFuse set
// and virtual controller, and its tables.
const ChipDescription& description();

}  // namespace orvex::lumet
