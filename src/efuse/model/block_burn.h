#pragma once

#include <cstdint>
#include <vector>

namespace orvex {

class KovaEfusesBase;
class EfuseBlockBase;

// One block's burn, the whole sequence in one place: up to three attempts, each setting the
// controller up, writing `words` into the program registers, programming the block, clearing the
// program registers, reloading the read registers with the decoder report, then up to five more
// rounds of reload and report (stopping at the first error), and reading the block back. An
// attempt is repeated after a decoder error or when not every bit was set. The controller does
// the register steps; the set decides what a chip lost at a reload means.
void burn_block_words(KovaEfusesBase& set, EfuseBlockBase& block,
                      const std::vector<std::uint32_t>& words);

}  // namespace orvex
