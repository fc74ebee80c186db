#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "efuse/definitions/efuse_fields_base.h"

namespace orvex {

class EfuseDefineFields;

// A calculated record a chip loader appends to CALC (no bits of its own).
struct CalcFieldRow {
    std::string name;
    int block = 0;
    int bit_len = 0;
    std::string type;  // bare prefix, completed from bit_len
    std::string category;
    std::string class_type;
    std::string description;
    // Appended only when a record of this name remained after sorting.
    std::optional<std::string> only_with{};
};

// How a chip sorts its records into its lists: data for the key-purpose chips, a replacement
// routine for the chips whose sorting differs in kind.
struct FieldSortingRules {
    // Records moved to KEYBLOCKS (exact names); BLOCK_USR_DATA is widened to a whole block.
    std::vector<std::string> keyblock_names{};
    // Records dropped entirely.
    std::vector<std::string> dropped_names{};
    // Calculated records appended to CALC, in order.
    std::vector<CalcFieldRow> calc{};
    // When set, replaces the key-purpose sorting (the CALC rows are still appended).
    void (*sort)(EfuseDefineFields& fields, std::vector<Field>&& records) = nullptr;
};

// A chip's definition loader: reads the chip's definition file (or a revision file) and sorts
// its records into the lists the chip's eFuse set draws from. Lists a chip does not use stay
// empty. ALL_EFUSES is empty afterwards.
class EfuseDefineFields : public EfuseFieldsBase {
  public:
    // Loads `file` and sorts by `rules`.
    EfuseDefineFields(const FieldSortingRules& rules, const std::filesystem::path& file,
                      const std::optional<CustomTable>& custom_table = std::nullopt);
    // Sorts the records of a definition file (definition_records); `source` names it in
    // messages.
    EfuseDefineFields(const FieldSortingRules& rules, std::vector<Field> records,
                      const std::string& source, const std::optional<CustomTable>& custom_table);

    std::vector<Field> EFUSES;
    std::vector<Field> KEYBLOCKS;
    std::vector<Field> BLOCK2_CALIBRATION_EFUSES;
    std::vector<Field> CALC;
    // The classic chip's lists.
    std::vector<Field> KEYBLOCKS_256;
    std::vector<Field> KEYBLOCKS_192;
    std::vector<Field> CUSTOM_MAC;
    std::vector<Field> ADC_CALIBRATION;

    // Every record of every list above, list by list.
    std::vector<const Field*> all_records() const;
};

// The sorting of the key-purpose chips (every chip without its own routine).
void sort_key_purpose_chip_fields(EfuseDefineFields& fields, std::vector<Field>&& records,
                                  const FieldSortingRules& rules);

}  // namespace orvex
