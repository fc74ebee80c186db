#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "efuse/definitions/efuse_define_fields.h"
#include "efuse/registers/block_definition.h"
#include "efuse/registers/efuse_registers.h"

namespace orvex {

// Everything the program knows about one chip family's eFuse hardware and definitions.
struct ChipTables {
    std::string_view key;   // "sorvin"
    std::string_view name;  // "SORVIN"
    const EfuseDefineRegisters& regs;
    const EfuseDefineBlocks& blocks;
    const FieldSortingRules& field_rules;

    // Reads the chip's definition file ("<key>.yaml", or "<revision>.yaml" when a revision name
    // such as "cadrel_v3.0" is given) from the definition folder and sorts it into lists.
    EfuseDefineFields load_fields(const std::optional<CustomTable>& custom_table = std::nullopt,
                                  const std::optional<std::string>& revision = std::nullopt) const;
};

// The tables of the chip with this key; throws FatalError for an unknown key.
const ChipTables& chip_tables(std::string_view key);

// Every chip key, in the order the tool lists them.
const std::vector<std::string_view>& chip_keys();

}  // namespace orvex
