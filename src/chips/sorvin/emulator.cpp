#include "chips/sorvin/emulator.h"

#include "chips/sorvin/mem_definition.h"

namespace orvex::sorvin {

namespace {

const EmulatedChipIdentity IDENTITY{
    .major_version = 0,
    .minor_version = 4,
    .crystal_mhz = 40,
    .has_security_info = true,
    .definitions_revision = std::nullopt,
};

}  // namespace

EmulateEfuseController::EmulateEfuseController(
    const std::optional<std::filesystem::path>& efuse_file, bool debug)
    : RsEmulateEfuseController(tables(), IDENTITY, efuse_file, debug) {}

}  // namespace orvex::sorvin
