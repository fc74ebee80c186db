#include "chips/cadrel/emulator.h"

#include "chips/cadrel/mem_definition.h"

namespace orvex::cadrel {

namespace {

// Where it differs from the usual virtual chip.
const EmulatedChipIdentity IDENTITY{
    .major_version = 3,
    // A revision 3.0 chip: its fields follow the 3.0 layout.
    .definitions_revision = "cadrel_v3.0",
};

}  // namespace

EmulateEfuseController::EmulateEfuseController(
    const std::optional<std::filesystem::path>& efuse_file, bool debug)
    : RsEmulateEfuseController(tables(), IDENTITY, efuse_file, debug) {}

}  // namespace orvex::cadrel
