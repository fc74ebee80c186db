#pragma once

#include "chips/chip_tables.h"

namespace orvex::lumet {

// The LUMET eFuse controller, block table and definition sorting.
const ChipTables& tables();

}  // namespace orvex::lumet
