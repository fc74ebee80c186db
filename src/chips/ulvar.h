#pragma once

#include "efuse/chip_description.h"

namespace orvex::ulvar {

// Everything the program knows about ULVAR: where it differs from the other chips.
const ChipDescription& description();

}  // namespace orvex::ulvar
