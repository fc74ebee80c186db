/*
 * Creates WEXA's virtual controller by passing its tables and identity to the shared Reed-Solomon
 * emulator.
 */
#include "chips/wexa/emulator.h"

#include "chips/wexa/mem_definition.h"

namespace orvex::wexa {

namespace {

// Empty braces keep each member's default.
const EmulatedChipIdentity IDENTITY{};

}  // namespace

EmulateEfuseController::EmulateEfuseController(
    const std::optional<std::filesystem::path>& efuse_file, bool debug)
    : RsEmulateEfuseController(tables(), IDENTITY, efuse_file, debug) {}

}  // namespace orvex::wexa
