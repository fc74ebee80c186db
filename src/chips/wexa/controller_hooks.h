#pragma once

#include <string>
#include <vector>

namespace orvex::wexa {

// The BLOCK0 fields WEXA burns last, in a separate burn: the usual list without the
// flash-encryption counter, which this chip does not hold back.
std::vector<std::string> postponed_block0_fields();

}  // namespace orvex::wexa
