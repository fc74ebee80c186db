#include "efuse/sets/make_kova_efuses.h"

#include <fstream>
#include <sstream>
#include <string>

#include "core/fatal_error.h"
#include "efuse/sets/rs_chip_efuses.h"

namespace orvex {
namespace {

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

std::unique_ptr<KovaEfusesBase> make_kova_efuses(const ChipDescription& chip, KovaPtr kova,
                                                 const EfuseSetOptions& options) {
    if (!kova) throw FatalError("No chip link to build the eFuse set on");
    const std::optional<CustomTable> custom_table = read_custom_table(options.extend_efuse_table);
    if (chip.make_efuses) return chip.make_efuses(std::move(kova), options, custom_table);
    return std::make_unique<RsChipEfuses>(chip, std::move(kova), options.skip_connect,
                                          options.debug, options.do_not_confirm, custom_table);
}

}  // namespace orvex
