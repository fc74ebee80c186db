#include "chips/ysolt/emulator.h"

#include "chips/ysolt/mem_definition.h"

namespace orvex::ysolt {

namespace {

// Where it differs from the usual virtual chip.
const EmulatedChipIdentity IDENTITY{
    .crystal_mhz = 32,
};

}  // namespace

EmulateEfuseController::EmulateEfuseController(
    const std::optional<std::filesystem::path>& efuse_file, bool debug)
    : RsEmulateEfuseController(tables(), IDENTITY, efuse_file, debug) {}

}  // namespace orvex::ysolt
