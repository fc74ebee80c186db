#pragma once

#include <string>
#include <vector>

#include "cli/command.h"

namespace orvex::cli {

// Refuses a line two of whose commands would write some of the same bits (the same field, the
// same block, a 512-bit key's second half and another key), naming both commands, before any
// command runs: the chip would hold the OR of both values, which neither asked for. The same holds
// with --force-write-always. `words` are each command's words as typed, its name first.
void refuse_commands_writing_same_bits(const std::vector<ParsedCommand>& commands,
                                       const std::vector<std::vector<std::string>>& words);

}  // namespace orvex::cli
