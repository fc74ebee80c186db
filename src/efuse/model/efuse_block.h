#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "efuse/model/efuse_block_base.h"

namespace orvex {

// How a chip's blocks turn pending data into program words.
enum class BlockCoding {
    // BLOCK0 plain, every other block Reed-Solomon coded (all chips but the classic one).
    ReedSolomon,
    // The classic chip: plain words, or 3/4 coding for blocks 1-3 when the chip says so.
    Classic,
};

// A chip's block: the shared block plus the chip's coding. Before the block is built it makes the
// set's coding scheme known, since the block length depends on it.
class EfuseBlock : public EfuseBlockBase {
  public:
    EfuseBlock(KovaEfusesBase& parent, const BlockDefinition& row, BlockCoding coding,
               bool skip_read = false);

    // Data bytes one Reed-Solomon codeword covers; shorter pending data is padded to it.
    static constexpr std::size_t len_of_burn_unit() { return 32; }

    std::vector<std::uint32_t> apply_coding_scheme() override;

  private:
    static KovaEfusesBase& prepare_coding_scheme(KovaEfusesBase& parent, BlockCoding coding,
                                                 bool skip_read);

    BlockCoding coding_;
};

}  // namespace orvex
