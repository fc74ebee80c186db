#pragma once

#include "efuse/chip_description.h"

namespace orvex::dovrin {

// Everything the program knows about DOVRIN: where it differs from the other chips.
const ChipDescription& description();

}  // namespace orvex::dovrin
