#pragma once

#include <filesystem>
#include <string>

namespace orvex {

class BaseCommands;

// Applies a manifest to the chip. The whole file is checked first, every entry through the checks
// of the single command that burns it (burn-efuse, burn-key, burn-key-digest, burn-custom-mac),
// and every problem is reported at once with its line: nothing is burned then (FatalError).
// Otherwise one table shows each entry's current and new value, entries that already hold their
// value are left out of the burn, and one burn cycle (one confirmation, protection bits last)
// burns the rest. Afterwards every entry is compared with what the chip reads; a mismatch is a
// FatalError naming the entry. In batch mode only the staging is done.
void apply_config(BaseCommands& commands, const std::filesystem::path& manifest);

}  // namespace orvex
