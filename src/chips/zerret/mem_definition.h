#pragma once

#include "chips/chip_tables.h"

namespace orvex::zerret {

// The ZERRET eFuse controller, block table and definition sorting.
const ChipTables& tables();

}  // namespace orvex::zerret
