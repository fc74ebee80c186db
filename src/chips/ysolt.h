#pragma once

#include "efuse/chip_description.h"

namespace orvex::ysolt {

// Everything the program knows about YSOLT: where it differs from the other chips.
const ChipDescription& description();

}  // namespace orvex::ysolt
