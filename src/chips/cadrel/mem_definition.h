#pragma once

#include "chips/chip_tables.h"

namespace orvex::cadrel {

// The CADREL eFuse controller, block table and definition sorting.
const ChipTables& tables();

}  // namespace orvex::cadrel
