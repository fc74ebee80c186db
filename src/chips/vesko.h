#pragma once

#include "efuse/chip_description.h"

namespace orvex::vesko {

// Everything the program knows about VESKO: where it differs from the other chips.
const ChipDescription& description();

}  // namespace orvex::vesko
