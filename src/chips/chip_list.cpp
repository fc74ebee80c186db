#include "chips/chip_list.h"

#include <array>
#include <string>

#include "chips/bramik.h"
#include "chips/cadrel.h"
#include "chips/dovrin.h"
#include "chips/lumet/description.h"
#include "chips/pellix.h"
#include "chips/quarn.h"
#include "chips/rostik.h"
#include "chips/sorvin.h"
#include "chips/tamsk.h"
#include "chips/ulvar.h"
#include "chips/vesko.h"
#include "chips/wexa.h"
#include "chips/ysolt.h"
#include "chips/zerret.h"
#include "core/fatal_error.h"

namespace orvex {

namespace {

// A chip's key and the function that builds its description, which builds the chip's tables
// the first time it is called: a run builds only the chip it works on (and asks for the keys of
// the others, for the help and the checks of --chip).
struct ChipListEntry {
    std::string_view key;
    const ChipDescription& (*description)();
};

// One chip per line, in help order.
// clang-format off
constexpr ChipListEntry CHIPS[] = {
    {"lumet", &lumet::description},
    {"rostik", &rostik::description},
    {"sorvin", &sorvin::description},
    {"ulvar", &ulvar::description},
    {"vesko", &vesko::description},
    {"tamsk", &tamsk::description},
    {"wexa", &wexa::description},
    {"ysolt", &ysolt::description},
    {"zerret", &zerret::description},
    {"bramik", &bramik::description},
    {"cadrel", &cadrel::description},
    {"pellix", &pellix::description},
    {"quarn", &quarn::description},
    {"dovrin", &dovrin::description},
};
// clang-format on

}  // namespace

std::span<const ChipDescription* const> chip_descriptions() {
    static const auto chips = [] {
        std::array<const ChipDescription*, std::size(CHIPS)> all{};
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = &CHIPS[i].description();
        return all;
    }();
    return chips;
}

std::vector<std::string_view> chip_list_keys() {
    std::vector<std::string_view> keys;
    for (const ChipListEntry& entry : CHIPS) keys.push_back(entry.key);
    return keys;
}

const ChipDescription* find_chip_description(std::string_view key) {
    for (const ChipListEntry& entry : CHIPS)
        if (entry.key == key) return &entry.description();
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
