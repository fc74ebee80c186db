/*
 * Finds a chip's eFuse tables by key and loads its field definitions. The list holds functions
 * instead of finished tables, so a lookup calls only the function of the chip asked for, and
 * listing the keys calls none.
 */
#include "chips/chip_tables.h"

#include <array>

#include "chips/bramik/mem_definition.h"
#include "chips/cadrel/mem_definition.h"
#include "chips/dovrin/mem_definition.h"
#include "chips/lumet/mem_definition.h"
#include "chips/pellix/mem_definition.h"
#include "chips/quarn/mem_definition.h"
#include "chips/rostik/mem_definition.h"
#include "chips/sorvin/mem_definition.h"
#include "chips/tamsk/mem_definition.h"
#include "chips/ulvar/mem_definition.h"
#include "chips/vesko/mem_definition.h"
#include "chips/wexa/mem_definition.h"
#include "chips/ysolt/mem_definition.h"
#include "chips/zerret/mem_definition.h"
#include "core/fatal_error.h"
#include "efuse/definitions/defs_location.h"

namespace orvex {

namespace {

using TablesFn = const ChipTables& (*)();

// The size must change with the rows: too many do not compile, while too few leave entries with an
// empty key and a null function.
constexpr std::array<std::pair<std::string_view, TablesFn>, 14> CHIPS = {{
    {"lumet", lumet::tables},
    {"pellix", pellix::tables},
    {"quarn", quarn::tables},
    {"rostik", rostik::tables},
    {"sorvin", sorvin::tables},
    {"tamsk", tamsk::tables},
    {"ulvar", ulvar::tables},
    {"vesko", vesko::tables},
    {"wexa", wexa::tables},
    {"ysolt", ysolt::tables},
    {"zerret", zerret::tables},
    {"bramik", bramik::tables},
    {"cadrel", cadrel::tables},
    {"dovrin", dovrin::tables},
}};

}  // namespace

// The comparison is exact, so "CADREL" in capitals is not found and throws.
const ChipTables& chip_tables(std::string_view key) {
    for (const auto& [chip_key, tables] : CHIPS)
        if (chip_key == key) return tables();
    throw FatalError("Unknown chip '" + std::string(key) + "'");
}

const std::vector<std::string_view>& chip_keys() {
    // The views point at string literals and stay valid for the whole run.
    static const std::vector<std::string_view> keys = [] {
        std::vector<std::string_view> k;
        for (const auto& chip : CHIPS) k.push_back(chip.first);
        return k;
    }();
    return keys;
}

EfuseDefineFields ChipTables::load_fields(const std::optional<CustomTable>& custom_table,
                                          const std::optional<std::string>& revision) const {
    // A revision name replaces the key instead of being added to it: for CADREL, "cadrel_v3.0" is
    // loaded instead of "cadrel". The sorting rules are the same for both.
    const std::string file_name = revision ? *revision : std::string(key);
    return EfuseDefineFields(field_rules, efuse_defs_file(file_name), custom_table);
}

}  // namespace orvex
