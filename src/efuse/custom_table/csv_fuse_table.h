#pragma once

#include <string>
#include <vector>

#include "efuse/custom_table/fuse_definition.h"

namespace orvex {

// A user's custom eFuse table: comma-separated rows "name, block, start, count, comment" naming
// fields in user blocks. Throws InputError for a bad table.
class CSVFuseTable {
  public:
    std::vector<FuseDefinition> rows;

    // Parses the whole text: expands environment variables, skips blank and "#" lines, places
    // rows without a start, names continuation rows (NAME_0, NAME_1, ...) and turns dots in names
    // into underscores, refusing duplicate names before and after.
    static CSVFuseTable from_csv(const std::string& text);

    // Prints each row whose name is given twice (a dotted name also counts in its underscore
    // form) and fails with "Field names must be unique".
    void verify_duplicate_name() const;

    // A fuller check of a table that loading does not run: each row's own check, duplicate
    // names, the parents of dotted names (unless `type_table` is "custom_table") and overlaps of
    // rows in the same block.
    void verify(const std::string& type_table = "") const;
};

}  // namespace orvex
