#pragma once

#include <cstdint>

#include "efuse/registers/block_definition.h"

namespace orvex {

// The block table of the key-purpose chips at eFuse base `base`: BLOCK0 of `block0_words` words
// at +0x02C, then MAC_SPI_8M_0, BLOCK_SYS_DATA, BLOCK_USR_DATA, `key_blocks` key blocks and
// BLOCK_SYS_DATA2, each block right after the previous one, all burned through the program
// buffer at +0x000. Write-disable bits run from 20, read-disable bits from 0 at the first key.
EfuseDefineBlocks make_key_purpose_blocks(std::uint32_t base, int block0_words, int key_blocks);

}  // namespace orvex
