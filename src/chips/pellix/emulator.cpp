#include "chips/pellix/emulator.h"

#include "chips/pellix/mem_definition.h"

namespace orvex::pellix {

namespace {

const EmulatedChipIdentity IDENTITY{
    .major_version = 1,
    .minor_version = 0,
    .crystal_mhz = 40,
    .has_security_info = true,
    .definitions_revision = std::nullopt,
};

}  // namespace

EmulateEfuseController::EmulateEfuseController(
    const std::optional<std::filesystem::path>& efuse_file, bool debug)
    : RsEmulateEfuseController(tables(), IDENTITY, efuse_file, debug) {}

}  // namespace orvex::pellix
