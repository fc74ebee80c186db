/*
 * Creates TAMSK's virtual controller by passing its tables and identity to the shared Reed-Solomon
 * emulator.
 */
#include "chips/tamsk/emulator.h"

#include "chips/tamsk/mem_definition.h"

namespace orvex::tamsk {

namespace {

// Empty braces keep each member's default.
const EmulatedChipIdentity IDENTITY{};

}  // namespace

EmulateEfuseController::EmulateEfuseController(
    const std::optional<std::filesystem::path>& efuse_file, bool debug)
    : RsEmulateEfuseController(tables(), IDENTITY, efuse_file, debug) {}

}  // namespace orvex::tamsk
