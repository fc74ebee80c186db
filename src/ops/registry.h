#pragma once

// The chip registry of the library interface, with the chip list its rows are made from.
#include "chips/chip_list.h"
#include "efuse/chip_commands/chip_commands_traits.h"
#include "efuse/keys/key_commands_traits.h"
#include "efuse/sets/efuse_set_options.h"
#include "orvex/registry.h"
