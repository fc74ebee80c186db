#include "chips/dovrin/emulator.h"

#include "chips/dovrin/mem_definition.h"

namespace orvex::dovrin {

namespace {

const EmulatedChipIdentity IDENTITY{
    .major_version = 0,
    .minor_version = 0,
    // Burning accepts only a 32 MHz crystal on this chip.
    .crystal_mhz = 32,
    .has_security_info = true,
    .definitions_revision = std::nullopt,
};

}  // namespace

EmulateEfuseController::EmulateEfuseController(
    const std::optional<std::filesystem::path>& efuse_file, bool debug)
    : RsEmulateEfuseController(tables(), IDENTITY, efuse_file, debug) {}

}  // namespace orvex::dovrin
