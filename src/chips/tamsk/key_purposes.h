#pragma once

#include "efuse/keys/key_commands_traits.h"
#include "efuse/keys/key_purpose_table.h"

namespace orvex::tamsk {

// What TAMSK's key blocks can be used for, in the order of the help lists (then its custom
// purposes).
extern const KeyPurposeTable KEY_PURPOSES;
// How burn-key and burn-key-digest treat them.
extern const KeyCommandsTraits KEY_COMMANDS;

}  // namespace orvex::tamsk
