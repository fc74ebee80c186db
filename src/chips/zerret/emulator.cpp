#include "chips/zerret/emulator.h"

#include "chips/zerret/mem_definition.h"

namespace orvex::zerret {

namespace {

const EmulatedChipIdentity IDENTITY{
    .major_version = 0,
    .minor_version = 0,
    .crystal_mhz = 32,
    .has_security_info = true,
    .definitions_revision = std::nullopt,
};

}  // namespace

EmulateEfuseController::EmulateEfuseController(
    const std::optional<std::filesystem::path>& efuse_file, bool debug)
    : RsEmulateEfuseController(tables(), IDENTITY, efuse_file, debug) {}

}  // namespace orvex::zerret
