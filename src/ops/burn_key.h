#pragma once

#include <string>
#include <vector>

#include "efuse/keys/key_commands_traits.h"
#include "ops/key_blocks.h"

namespace orvex {

class KovaEfusesBase;

// The protections burn-key leaves off, and whether key bytes may be shown.
struct KeyBurnOptions {
    bool no_write_protect = false;
    bool no_read_protect = false;
    bool show_sensitive_info = false;
    // Key blocks that other keys of the same burn take: a 512-bit key's second half skips them.
    std::vector<std::string> taken_blocks{};
    // Where the second half of the entries' 512-bit key goes, when it must go to a block chosen
    // before (a key finished where an earlier burn put it); empty: the next free key block.
    std::string second_block{};
};

// The staging of burn-key on a chip whose key blocks each have a key-purpose field: every entry's
// key (or digest) goes into its block with its purpose and protections, told through the set (a
// staging scope keeps that quiet). Every refusal of the entries comes before anything is staged;
// a refusal while staging may leave part staged: callers keep a StagedDataGuard.
void stage_keys(KovaEfusesBase& efuses, const KeyCommandsTraits& traits, KeyEntries entries,
                const KeyBurnOptions& options);
// The staging of burn-key-digest on such a chip: the digest of each public-key file, all
// computed first, staged as keys with their digest purposes.
void stage_key_digests(KovaEfusesBase& efuses, const KeyCommandsTraits& traits,
                       const KeyEntries& entries, const KeyBurnOptions& options);

// burn-key on such a chip: stage_keys, then everything is burned (or left for the end of a
// batch).
void burn_key(KovaEfusesBase& efuses, const KeyCommandsTraits& traits, KeyEntries entries,
              const KeyBurnOptions& options);

// burn-key-digest on such a chip: stage_key_digests, then the burn.
void burn_key_digest(KovaEfusesBase& efuses, const KeyCommandsTraits& traits,
                     const KeyEntries& entries, const KeyBurnOptions& options);

}  // namespace orvex
