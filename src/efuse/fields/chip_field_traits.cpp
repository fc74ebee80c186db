/*
 * Maps a chip key to that chip's field traits through one fixed table, searched from top to
 * bottom. The traits themselves live with each chip's field tables.
 */
#include "efuse/fields/chip_field_traits.h"

#include <string>
#include <utility>

#include "chips/bramik/fields_table.h"
#include "chips/cadrel/fields_table.h"
#include "chips/dovrin/fields_table.h"
#include "chips/lumet/fields_table.h"
#include "chips/pellix/fields_table.h"
#include "chips/quarn/fields_table.h"
#include "chips/rostik/fields_table.h"
#include "chips/sorvin/fields_table.h"
#include "chips/tamsk/fields_table.h"
#include "chips/ulvar/fields_table.h"
#include "chips/vesko/fields_table.h"
#include "chips/wexa/fields_table.h"
#include "chips/ysolt/fields_table.h"
#include "chips/zerret/fields_table.h"
#include "core/fatal_error.h"

namespace orvex {

const FieldTraits& field_traits(std::string_view chip_key) {
    // Holds pointers, not copies, so callers get a reference to the chip's own traits object. A
    // new chip needs both its include and a row here, or its key is reported as unknown.
    static const std::pair<std::string_view, const FieldTraits*> kChips[] = {
        {"lumet", &lumet::FIELD_TRAITS},   {"pellix", &pellix::FIELD_TRAITS},
        {"quarn", &quarn::FIELD_TRAITS},   {"rostik", &rostik::FIELD_TRAITS},
        {"sorvin", &sorvin::FIELD_TRAITS}, {"tamsk", &tamsk::FIELD_TRAITS},
        {"ulvar", &ulvar::FIELD_TRAITS},   {"vesko", &vesko::FIELD_TRAITS},
        {"wexa", &wexa::FIELD_TRAITS},     {"ysolt", &ysolt::FIELD_TRAITS},
        {"zerret", &zerret::FIELD_TRAITS}, {"bramik", &bramik::FIELD_TRAITS},
        {"cadrel", &cadrel::FIELD_TRAITS}, {"dovrin", &dovrin::FIELD_TRAITS},
    };
    for (const auto& [key, traits] : kChips) {
        // The match is exact and case-sensitive: "sorvin" is found, "Sorvin" throws.
        if (key == chip_key) return *traits;
    }
    throw FatalError("Unknown chip '" + std::string(chip_key) + "'");
}

}  // namespace orvex
