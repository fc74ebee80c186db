#pragma once

#include "chips/chip_tables.h"

namespace orvex::ulvar {

// The ULVAR eFuse controller, block table and definition sorting.
const ChipTables& tables();

}  // namespace orvex::ulvar
