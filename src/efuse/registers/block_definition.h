#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "efuse/definitions/read_disable_bits.h"

namespace orvex {

// One row of a chip's block table.
struct BlockDefinition {
    std::string name;
    std::vector<std::string> alias;
    int id = 0;                              // equals the row's index
    std::uint32_t rd_addr = 0;               // absolute address of read word 0
    std::uint32_t wr_addr = 0;               // absolute address of the first program register
    std::optional<int> write_disable_bit;    // bit in WR_DIS; absent for BLOCK0
    ReadDisableBits read_disable_bit;        // bit(s) in RD_DIS
    int len = 0;                             // words as stored in the read registers
    std::optional<std::string> key_purpose;  // name of the key-purpose field
};

// A chip's block table: one row per block, in block-number order.
class EfuseBlocksBase {
  public:
    std::vector<BlockDefinition> BLOCKS;

    // The row of block `id`; throws FatalError when the chip has no such block.
    const BlockDefinition& get(int id) const;
    // Names and aliases of every block but BLOCK0: the blocks a key may be burned into.
    std::vector<std::string> get_blocks_for_keys() const;
    // Whether block `id` may hold a secret key: a block with a key-purpose field, or, on a chip
    // without such fields, a block that keys are burned into. Debugging output masks its data.
    bool may_hold_key(int id) const;

  protected:
    // When set, get_blocks_for_keys gives exactly these names (a chip with one key block).
    std::optional<std::vector<std::string>> blocks_for_keys_;
};

// The per-chip block table, built once per chip as a constant.
class EfuseDefineBlocks : public EfuseBlocksBase {
  public:
    EfuseDefineBlocks(std::vector<BlockDefinition> blocks,
                      std::optional<std::vector<std::string>> blocks_for_keys = std::nullopt,
                      bool burn_names_include_aliases = true);

    // Names (and aliases, where the chip accepts them) of every block, BLOCK0 included: the
    // blocks burn-block-data accepts.
    std::vector<std::string> get_burn_block_data_names() const;

  private:
    bool burn_names_include_aliases_ = true;
};

}  // namespace orvex
