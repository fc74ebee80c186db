#pragma once

#include <string>
#include <vector>

#include "efuse/definitions/field.h"
#include "efuse/registers/block_definition.h"

namespace orvex {

// Checks loaded field records against the chip's block table before anything uses them, so a
// fault in a definition file stops start-up with the file, the entry and the reason instead of
// failing at a burn:
//   - every record with bits lies in a block of the table, inside that block's words;
//   - every write- or read-protection bit that a record or a block row names exists in the
//     WR_DIS / RD_DIS record.
// `records` are the file's records (calculated ones are skipped); `protection` are the records to
// find WR_DIS and RD_DIS in (the file's own, or its chip file's for a revision file that only adds
// fields). Without a WR_DIS or RD_DIS record there, the bits that refer to it are not checked:
// looking the field up reports it missing. Throws DefinitionError naming `source`.
void check_against_block_table(const std::vector<const Field*>& records,
                               const std::vector<const Field*>& protection,
                               const EfuseBlocksBase& blocks, const std::string& source);

}  // namespace orvex
