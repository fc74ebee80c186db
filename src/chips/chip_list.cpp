#include "chips/chip_list.h"

#include <string>

#include "chips/bramik/description.h"
#include "chips/cadrel/description.h"
#include "chips/dovrin/description.h"
#include "chips/lumet/description.h"
#include "chips/pellix/description.h"
#include "chips/quarn/description.h"
#include "chips/rostik/description.h"
#include "chips/sorvin/description.h"
#include "chips/tamsk/description.h"
#include "chips/ulvar/description.h"
#include "chips/vesko/description.h"
#include "chips/wexa/description.h"
#include "chips/ysolt/description.h"
#include "chips/zerret/description.h"
#include "core/fatal_error.h"

namespace orvex {

std::span<const ChipDescription* const> chip_descriptions() {
    // One chip per line, in help order.
    // clang-format off
    static const ChipDescription* const chips[] = {
        &lumet::description(),
        &rostik::description(),
        &sorvin::description(),
        &ulvar::description(),
        &vesko::description(),
        &tamsk::description(),
        &wexa::description(),
        &ysolt::description(),
        &zerret::description(),
        &bramik::description(),
        &cadrel::description(),
        &pellix::description(),
        &quarn::description(),
        &dovrin::description(),
    };
    // clang-format on
    return chips;
}

const ChipDescription* find_chip_description(std::string_view key) {
    for (const ChipDescription* chip : chip_descriptions()) {
        if (chip->key == key) return chip;
    }
    return nullptr;
}

const ChipDescription& chip_description(std::string_view key) {
    if (const ChipDescription* chip = find_chip_description(key)) return *chip;
    throw FatalError("Unknown chip '" + std::string(key) + "'");
}

std::vector<RequiredField> required_fields(std::string_view definition_name) {
    for (const ChipDescription* chip : chip_descriptions()) {
        if (!chip->required_fields) continue;
        if (chip->key == definition_name) return chip->required_fields(false);
        const EfuseSetTraits* set = chip->efuse_set;
        if (set && set->revision_definitions && set->revision_definitions->file == definition_name)
            return chip->required_fields(true);
    }
    return {};
}

}  // namespace orvex
