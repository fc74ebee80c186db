#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "efuse/chip_description.h"
#include "efuse/emulator/emulate_efuse_controller_base.h"

namespace orvex::sim {

// What makes one simulated board differ from another: its factory MAC and, where the chip has
// one, its unique id, both as `orvex summary` shows them (the MAC's byte at the highest address
// first, the unique id's byte at the lowest address first).
struct BoardIdentityOptions {
    std::optional<std::string> mac;        // six hex pairs with ':'
    std::optional<std::string> unique_id;  // hex digits, two per byte of the chip's field
    bool blank = false;                    // leave a new board's identity all zero
};

// Gives the board its identity: the given parts always, the parts not given drawn at random
// (a unicast MAC) when the eFuse memory is new, and nothing drawn for a blank board. Throws
// std::invalid_argument for a malformed or unfitting option.
void give_identity(EmulateEfuseControllerBase& controller, const ChipDescription& chip,
                   const BoardIdentityOptions& options, bool new_memory);

}  // namespace orvex::sim
