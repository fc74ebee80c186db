#pragma once

#include "efuse/keys/key_commands_traits.h"

namespace orvex::lumet {

// LUMET's burn-key and burn-key-digest: keys straight into BLOCK1 to BLOCK3, treated as the name
// given for the block says.
extern const KeyCommandsTraits KEY_COMMANDS;

}  // namespace orvex::lumet
