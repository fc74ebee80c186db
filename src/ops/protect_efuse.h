#pragma once

#include <string>
#include <vector>

namespace orvex {

class KovaEfusesBase;

// Stages the read protection of the named fields or blocks (refusing what the chip must keep
// readable), burns it and checks that they now read as protected. In batch mode only stages.
void read_protect_efuse(KovaEfusesBase& efuses, const std::vector<std::string>& names);

// Stages the write protection of the named fields or blocks, burns it and checks it.
void write_protect_efuse(KovaEfusesBase& efuses, const std::vector<std::string>& names);

}  // namespace orvex
