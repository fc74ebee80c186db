#pragma once

// The command set of the library interface, with the internal parts its operations take.
#include "efuse/chip_commands/chip_commands_traits.h"
#include "efuse/chip_parts.h"
#include "efuse/keys/key_commands_traits.h"
#include "ops/burn_block_data.h"
#include "ops/burn_efuse.h"
#include "ops/custom_mac.h"
#include "orvex/base_commands.h"
