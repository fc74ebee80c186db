#pragma once

#include "chips/chip_tables.h"

namespace orvex::bramik {

// The BRAMIK eFuse controller, block table and definition sorting.
const ChipTables& tables();

}  // namespace orvex::bramik
