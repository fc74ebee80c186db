#pragma once

#include "efuse/chip_description.h"

namespace orvex::cadrel {

// Everything the program knows about CADREL: where it differs from the other chips.
const ChipDescription& description();

}  // namespace orvex::cadrel
