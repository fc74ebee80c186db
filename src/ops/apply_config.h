#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace orvex {

class BaseCommands;
struct Manifest;

// What a manifest's application did with each entry.
struct AppliedEntry {
    std::string label;
    int line = 0;
    std::string wanted;  // as the table shows it (never key bytes)
    bool unchanged = false;
    std::string key_block;  // a key entry: its block
};
struct ApplyReport {
    std::vector<AppliedEntry> entries;
    bool burned = false;  // the burn ran (false: nothing to burn, or batch mode deferred it)
};

// Applies a manifest to the chip. The whole file is checked first, every entry through the checks
// of the single command that burns it (burn-efuse, burn-key, burn-key-digest, burn-custom-mac),
// and every problem is reported at once with its line: nothing is burned then (FatalError).
// Otherwise one table shows each entry's current and new value, entries that already hold their
// value are left out of the burn, and one burn cycle (one confirmation, protection bits last)
// burns the rest. Afterwards every entry is compared with what the chip reads; a mismatch is a
// FatalError naming the entry. In batch mode only the staging is done.
void apply_config(BaseCommands& commands, const std::filesystem::path& manifest);
// The same with a manifest read already (its per-board values filled in); `shown_as` names it.
ApplyReport apply_config(BaseCommands& commands, const Manifest& manifest,
                         const std::filesystem::path& shown_as);

}  // namespace orvex
