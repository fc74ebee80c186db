#include "chips/dovrin/emulator.h"

#include "chips/dovrin/mem_definition.h"

namespace orvex::dovrin {

namespace {

// Where it differs from the usual virtual chip.
const EmulatedChipIdentity IDENTITY{
    // Burning accepts only a 32 MHz crystal on this chip.
    .crystal_mhz = 32,
};

}  // namespace

EmulateEfuseController::EmulateEfuseController(
    const std::optional<std::filesystem::path>& efuse_file, bool debug)
    : RsEmulateEfuseController(tables(), IDENTITY, efuse_file, debug) {}

}  // namespace orvex::dovrin
