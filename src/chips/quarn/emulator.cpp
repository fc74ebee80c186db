#include "chips/quarn/emulator.h"

#include "chips/quarn/mem_definition.h"

namespace orvex::quarn {

namespace {

const EmulatedChipIdentity IDENTITY{
    .major_version = 0,
    .minor_version = 2,
    .crystal_mhz = 40,
    .has_security_info = true,
    .definitions_revision = std::nullopt,
};

}  // namespace

EmulateEfuseController::EmulateEfuseController(
    const std::optional<std::filesystem::path>& efuse_file, bool debug)
    : RsEmulateEfuseController(tables(), IDENTITY, efuse_file, debug) {}

}  // namespace orvex::quarn
