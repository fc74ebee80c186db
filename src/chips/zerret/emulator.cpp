#include "chips/zerret/emulator.h"

#include "chips/zerret/mem_definition.h"

namespace orvex::zerret {

namespace {

// Where it differs from the usual virtual chip.
const EmulatedChipIdentity IDENTITY{
    .crystal_mhz = 32,
};

}  // namespace

EmulateEfuseController::EmulateEfuseController(
    const std::optional<std::filesystem::path>& efuse_file, bool debug)
    : RsEmulateEfuseController(tables(), IDENTITY, efuse_file, debug) {}

}  // namespace orvex::zerret
