#include "chips/quarn/emulator.h"

#include "chips/quarn/mem_definition.h"

namespace orvex::quarn {

namespace {

// Where it differs from the usual virtual chip.
const EmulatedChipIdentity IDENTITY{
    .minor_version = 2,
};

}  // namespace

EmulateEfuseController::EmulateEfuseController(
    const std::optional<std::filesystem::path>& efuse_file, bool debug)
    : RsEmulateEfuseController(tables(), IDENTITY, efuse_file, debug) {}

}  // namespace orvex::quarn
