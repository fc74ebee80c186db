#pragma once

#include "chips/chip_tables.h"

namespace orvex::dovrin {

// The DOVRIN eFuse controller, block table and definition sorting.
const ChipTables& tables();

}  // namespace orvex::dovrin
