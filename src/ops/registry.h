#pragma once

// The chip registry of the library interface. Its rows are made from the chip list, which only
// the registry reads.
#include "efuse/chip_commands/chip_commands_traits.h"
#include "efuse/chip_parts.h"
#include "efuse/keys/key_commands_traits.h"
#include "orvex/registry.h"

namespace orvex {

// The chip used when none is named and none can be detected.
extern const char* const DEFAULT_CHIP;

// The key of the chip a link is for: its chip name made a key (strip_chip_name).
std::string chip_key_of_link(const KOVALoader& link);

}  // namespace orvex
