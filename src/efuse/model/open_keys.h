#pragma once

#include <string>
#include <vector>

#include "efuse/bit_string.h"

namespace orvex {

class KovaEfusesBase;
class EfuseBlockBase;

// A key block that holds the new key while BLOCK0 lacks the purpose, read protection or write
// protection the burn asked for it, and the BLOCK0 bits that would finish it. Only BLOCK0 bits
// are ever named: finishing a key never needs the key again.
struct OpenKey {
    std::string block;
    std::string purpose_field;  // empty when the purpose is not missing
    std::string purpose_value;  // the asked purpose, as the field shows it
    BitString rd_dis;           // missing bits of RD_DIS (field width)
    BitString wr_dis;           // missing bits of WR_DIS (field width)
};

// The open keys among `key_blocks` (blocks that hold their new key), judged by what the burn
// asked of BLOCK0 (`asked`) and what BLOCK0 now holds (`held`, read back or, without a read back,
// what the chip held before: then every asked bit counts as missing). `asked_values` are the
// display values the burn asked, by field name.
std::vector<OpenKey> open_keys(
    const KovaEfusesBase& set, const std::vector<const EfuseBlockBase*>& key_blocks,
    const BitString& asked, const BitString& held,
    const std::vector<std::pair<std::string, std::string>>& asked_values);

// The warnings, one line for each missing part of each open key, and the command line that burns
// exactly the missing bits: `prefix` ("orvex --chip ... --port ...") then one burn-efuse command.
// Empty when no key is open.
std::string open_key_report(const std::vector<OpenKey>& keys, const std::string& prefix,
                            bool certain);

// `word` as one word of a shell command line, quoted where the shell would change it.
std::string shell_quoted(const std::string& word);

}  // namespace orvex
