#pragma once

#include "chips/chip_tables.h"

namespace orvex::quarn {

// The QUARN eFuse controller, block table and definition sorting.
const ChipTables& tables();

}  // namespace orvex::quarn
