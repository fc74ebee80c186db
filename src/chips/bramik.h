#pragma once

#include "efuse/chip_description.h"

namespace orvex::bramik {

// Everything the program knows about BRAMIK: where it differs from the other chips.
const ChipDescription& description();

}  // namespace orvex::bramik
