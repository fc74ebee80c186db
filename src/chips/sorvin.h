#pragma once

#include "efuse/chip_description.h"

namespace orvex::sorvin {

// Everything the program knows about SORVIN: where it differs from the other chips.
const ChipDescription& description();

}  // namespace orvex::sorvin
