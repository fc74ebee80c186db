#pragma once

#include "efuse/chip_description.h"

namespace orvex::wexa {

// Everything the program knows about WEXA: where it differs from the other chips.
const ChipDescription& description();

}  // namespace orvex::wexa
