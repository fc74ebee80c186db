#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "link/chip_link.h"

namespace orvex {

// What the burn and read procedures know about one eFuse field.
struct FieldBurnState {
    bool burned = false;   // the value read from the chip is not zero
    bool pending = false;  // the pending data of the field has a set bit
};

// The side of an eFuse set that the controllers drive: its chip link, its blocks' error state and
// a few field facts. The eFuse sets implement it; tests implement it with a scripted link.
class ControllerHost {
  public:
    virtual ~ControllerHost() = default;

    // The current chip link (it changes after a reconnect).
    virtual KOVALoader& kova() = 0;
    // Re-connects to the chip and keeps the new link from now on; FatalError when that fails.
    virtual void reconnect() = 0;
    virtual bool debug() const = 0;

    virtual int block_count() const = 0;
    virtual void set_block_errors(int block_id, int num_errors, bool fail) = 0;
    // BLOCK0's error flags, one word per BLOCK0 word (word 0 least significant).
    virtual void set_block0_error_words(const std::vector<std::uint32_t>& words) = 0;
    // Prints BLOCK0's error flags with the block print, comment "err__regs", debug or not.
    virtual void print_block0_error_bits() = 0;

    virtual FieldBurnState field_burn_state(std::string_view field_name) = 0;

    // Ends the run with `status` after a burn that legitimately cut the link to the chip.
    [[noreturn]] virtual void exit_process(int status) = 0;
};

}  // namespace orvex
