#pragma once

#include "chips/chip_tables.h"

namespace orvex::sorvin {

// The SORVIN eFuse controller, block table and definition sorting.
const ChipTables& tables();

}  // namespace orvex::sorvin
