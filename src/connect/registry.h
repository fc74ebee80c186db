#pragma once

// connect/: where a run meets its chip. The registry (one row per chip family, made from the chip
// list, which only the registry reads) and connection set-up (efuse_interface.h: a serial link,
// a detected chip or a virtual controller, then the chip's command set). The one layer that sees
// the chip list, the link and the operations together; the operations below see none of the
// first two.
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
