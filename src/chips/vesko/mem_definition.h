#pragma once

#include "chips/chip_tables.h"

namespace orvex::vesko {

// The VESKO eFuse controller, block table and definition sorting.
const ChipTables& tables();

}  // namespace orvex::vesko
