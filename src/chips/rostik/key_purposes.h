#pragma once

#include "efuse/keys/key_commands_traits.h"
#include "efuse/keys/key_purpose_table.h"

namespace orvex::rostik {

// The names burn-key offers for ROSTIK's one key block; the purpose picks the whole block or one
// of its halves (no key-purpose field holds them).
extern const KeyPurposeTable KEY_PURPOSES;
// How burn-key and burn-key-digest treat them.
extern const KeyCommandsTraits KEY_COMMANDS;

}  // namespace orvex::rostik
