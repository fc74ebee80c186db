#pragma once

#include "chips/chip_tables.h"

namespace orvex::ysolt {

// The YSOLT eFuse controller, block table and definition sorting.
const ChipTables& tables();

}  // namespace orvex::ysolt
