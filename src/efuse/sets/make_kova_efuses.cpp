#include "efuse/sets/make_kova_efuses.h"

#include <string>

#include "core/bounded_file.h"
#include "core/fatal_error.h"
#include "efuse/sets/rs_chip_efuses.h"

namespace orvex {
namespace {

// A custom table names a few fields; the bound keeps a wrong path (a device) from being read
// whole. It is a regular file: a pipe could keep the run waiting for its writer.
constexpr std::size_t MAX_CUSTOM_TABLE_BYTES = 1 << 20;

// The user's custom table, read whole so that a bad file fails before the chip is touched.
std::optional<CustomTable> read_custom_table(const std::optional<std::filesystem::path>& path) {
    if (!path) return std::nullopt;
    BoundedFile file =
        read_bounded_file(path->string(), MAX_CUSTOM_TABLE_BYTES, FileKinds::regular_only);
    if (!file.ok())
        throw FatalError("Cannot read the custom eFuse table " + path->string() + ": " +
                         file.error);
    return CustomTable{path->string(), std::move(file.contents)};
}

}  // namespace

std::unique_ptr<KovaEfusesBase> make_kova_efuses(const ChipDescription& chip, KovaPtr kova,
                                                 const RunOptions& options) {
    if (!kova) throw FatalError("No chip link to build the eFuse set on");
    const std::optional<CustomTable> custom_table = read_custom_table(options.extend_efuse_table);
    std::unique_ptr<KovaEfusesBase> set =
        chip.make_efuses
            ? chip.make_efuses(std::move(kova), options, custom_table)
            : std::make_unique<RsChipEfuses>(chip, std::move(kova), options.skip_connect,
                                             options.debug, options.do_not_confirm, custom_table);
    // Read from the chip just now: the board the set belongs to from here on.
    if (!set->skip_connect) set->bind_identity();
    return set;
}

}  // namespace orvex
