#pragma once

#include "chips/chip_tables.h"

namespace orvex::rostik {

// The ROSTIK eFuse controller, block table and definition sorting.
const ChipTables& tables();

}  // namespace orvex::rostik
