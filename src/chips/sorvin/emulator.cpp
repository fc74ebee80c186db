#include "chips/sorvin/emulator.h"

#include "chips/sorvin/mem_definition.h"

namespace orvex::sorvin {

namespace {

// Where it differs from the usual virtual chip.
const EmulatedChipIdentity IDENTITY{
    .minor_version = 4,
};

}  // namespace

EmulateEfuseController::EmulateEfuseController(
    const std::optional<std::filesystem::path>& efuse_file, bool debug)
    : RsEmulateEfuseController(tables(), IDENTITY, efuse_file, debug) {}

}  // namespace orvex::sorvin
