#include "efuse/sets/make_kova_efuses.h"

#include <array>
#include <fstream>
#include <sstream>
#include <string>

#include "chips/bramik/efuse_set_table.h"
#include "chips/cadrel/efuse_set_table.h"
#include "chips/dovrin/efuse_set_table.h"
#include "chips/lumet/kova_efuses.h"
#include "chips/pellix/efuse_set_table.h"
#include "chips/quarn/efuse_set_table.h"
#include "chips/rostik/efuse_set_table.h"
#include "chips/sorvin/efuse_set_table.h"
#include "chips/tamsk/efuse_set_table.h"
#include "chips/ulvar/efuse_set_table.h"
#include "chips/vesko/efuse_set_table.h"
#include "chips/wexa/efuse_set_table.h"
#include "chips/ysolt/efuse_set_table.h"
#include "chips/zerret/efuse_set_table.h"
#include "core/fatal_error.h"
#include "efuse/sets/rs_chip_efuses.h"

namespace orvex {
namespace {

constexpr std::array<const EfuseSetTraits*, 13> RS_CHIPS = {
    &pellix::EFUSE_SET_TRAITS, &quarn::EFUSE_SET_TRAITS,  &rostik::EFUSE_SET_TRAITS,
    &sorvin::EFUSE_SET_TRAITS, &tamsk::EFUSE_SET_TRAITS,  &ulvar::EFUSE_SET_TRAITS,
    &vesko::EFUSE_SET_TRAITS,  &wexa::EFUSE_SET_TRAITS,   &ysolt::EFUSE_SET_TRAITS,
    &zerret::EFUSE_SET_TRAITS, &bramik::EFUSE_SET_TRAITS, &cadrel::EFUSE_SET_TRAITS,
    &dovrin::EFUSE_SET_TRAITS,
};

// The user's custom table, read whole so that a bad file fails before the chip is touched.
std::optional<CustomTable> read_custom_table(const std::optional<std::filesystem::path>& path) {
    if (!path) return std::nullopt;
    std::ifstream file(*path, std::ios::binary);
    if (!file) throw FatalError("Cannot read the custom eFuse table " + path->string());
    std::ostringstream text;
    text << file.rdbuf();
    return CustomTable{path->string(), text.str()};
}

}  // namespace

const EfuseSetTraits& efuse_set_traits(std::string_view chip_key) {
    for (const EfuseSetTraits* traits : RS_CHIPS) {
        if (traits->key == chip_key) return *traits;
    }
    throw FatalError("No Reed-Solomon eFuse set is known for the chip '" + std::string(chip_key) +
                     "'");
}

std::unique_ptr<KovaEfusesBase> make_kova_efuses(std::string_view chip_key, KovaPtr kova,
                                                 const EfuseSetOptions& options) {
    if (!kova) throw FatalError("No chip link to build the eFuse set on");
    const std::optional<CustomTable> custom_table = read_custom_table(options.extend_efuse_table);
    if (chip_key == "lumet") {
        return std::make_unique<lumet::KovaEfuses>(std::move(kova), options.skip_connect,
                                                   options.debug, options.do_not_confirm,
                                                   custom_table);
    }
    return std::make_unique<RsChipEfuses>(efuse_set_traits(chip_key), std::move(kova),
                                          options.skip_connect, options.debug,
                                          options.do_not_confirm, custom_table);
}

}  // namespace orvex
