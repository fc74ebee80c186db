#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "efuse/bit_string.h"

namespace orvex {

class KovaEfusesBase;

// Stages raw data into whole blocks (names or aliases), each datum in address order: exactly the
// block's length, or with a byte offset into a single block, zero-padded around it. Burns unless
// in batch mode. Nothing is staged unless every block and datum is acceptable.
void burn_block_data(KovaEfusesBase& efuses, const std::vector<std::string>& block_names,
                     const std::vector<Bytes>& datafiles, long long offset = 0);

// Stages single bits (block bit numbers) of one block and burns them unless in batch mode.
void burn_bit(KovaEfusesBase& efuses, const std::string& block,
              const std::vector<long long>& bit_number);

// The whole contents of a data file; a clear FatalError when it cannot be read or is far larger
// than any block.
Bytes read_data_file(const std::string& path);

}  // namespace orvex
