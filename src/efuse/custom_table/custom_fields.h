#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "efuse/custom_table/csv_fuse_table.h"
#include "efuse/definitions/field.h"
#include "efuse/registers/block_definition.h"

namespace orvex {

// The category of every field a custom table adds (no definition file uses it).
inline constexpr const char* CUSTOM_FIELD_CATEGORY = "User";

// The protection a custom field of each block takes from the records loaded before it (the chip's,
// then earlier custom ones): going through a block's records in order, the last write- and
// read-protection bits seen until both have been seen. Kept per block as records are added, so
// that a table of any length loads in one pass.
class BlockProtections {
  public:
    explicit BlockProtections(const std::vector<Field>& loaded);
    // A record loaded after those already added.
    void add(const Field& record);
    // Gives `field` the protection of its block (none in BLOCK0).
    void protect(Field& field) const;

  private:
    struct Protection {
        std::optional<int> write_disable_bit;
        ReadDisableBits read_disable_bit;
        bool complete() const { return write_disable_bit && read_disable_bit.present(); }
    };
    std::map<int, Protection> blocks_;
};

// The record of one placed table row, protected as `protections` says for its block.
Field custom_field_record(const FuseDefinition& row, const BlockProtections& protections);

// Refuses custom fields (category "User") that are in a block the chip does not have or pass
// the end of their block, so that no read or burn reaches outside a block. FatalError naming
// `table` (the table's file).
void check_custom_fields_fit(const std::vector<const Field*>& records,
                             const EfuseBlocksBase& blocks, const std::string& table);

}  // namespace orvex
