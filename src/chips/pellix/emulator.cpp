#include "chips/pellix/emulator.h"

#include "chips/pellix/mem_definition.h"

namespace orvex::pellix {

namespace {

// Where it differs from the usual virtual chip.
const EmulatedChipIdentity IDENTITY{
    .major_version = 1,
};

}  // namespace

EmulateEfuseController::EmulateEfuseController(
    const std::optional<std::filesystem::path>& efuse_file, bool debug)
    : RsEmulateEfuseController(tables(), IDENTITY, efuse_file, debug) {}

}  // namespace orvex::pellix
