#pragma once

#include "chips/chip_tables.h"

namespace orvex::pellix {

// The PELLIX eFuse controller, block table and definition sorting.
const ChipTables& tables();

}  // namespace orvex::pellix
