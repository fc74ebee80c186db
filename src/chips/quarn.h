#pragma once

#include "efuse/chip_description.h"

namespace orvex::quarn {

// Everything the program knows about QUARN: where it differs from the other chips.
const ChipDescription& description();

}  // namespace orvex::quarn
