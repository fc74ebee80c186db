#pragma once

#include <string>
#include <vector>

#include "efuse/custom_table/csv_fuse_table.h"
#include "efuse/definitions/field.h"
#include "efuse/registers/block_definition.h"

namespace orvex {

// The category of every field a custom table adds (no definition file uses it).
inline constexpr const char* CUSTOM_FIELD_CATEGORY = "User";

// The record of one placed table row. Outside BLOCK0 it is protected by the write- and
// read-protection bits of the `loaded` records of its block (the chip's, then earlier custom
// ones); BLOCK0 fields are never protected.
Field custom_field_record(const FuseDefinition& row, const std::vector<Field>& loaded);

// Refuses custom fields (category "User") that are in a block the chip does not have or pass
// the end of their block, so that no read or burn reaches outside a block. FatalError naming
// `table` (the table's file).
void check_custom_fields_fit(const std::vector<const Field*>& records,
                             const EfuseBlocksBase& blocks, const std::string& table);

}  // namespace orvex
