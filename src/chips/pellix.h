#pragma once

#include "efuse/chip_description.h"

namespace orvex::pellix {

// Everything the program knows about PELLIX: where it differs from the other chips.
const ChipDescription& description();

}  // namespace orvex::pellix
