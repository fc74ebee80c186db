#pragma once

#include "chips/chip_tables.h"

namespace orvex::wexa {

// The WEXA eFuse controller, block table and definition sorting.
const ChipTables& tables();

}  // namespace orvex::wexa
