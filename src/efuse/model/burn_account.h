#pragma once

#include <string>
#include <utility>
#include <vector>

#include "efuse/bit_string.h"

namespace orvex {

class KovaEfusesBase;

// The account one burn cycle keeps of what it has programmed: for every block what the burn asked
// of it and what it held before, whether the block's burn was handed to the chip's controller and
// whether it read back as asked. After a failure or an interrupt it tells, block by block, what
// the chip holds (from a read back of the chip where there is one). It never shows block data.
class BurnAccount {
  public:
    // Where a block stands after the burn.
    enum class State { not_burned, burned_not_verified, burned_and_read_back };

    struct BlockReport {
        int id = 0;
        std::string name;
        State state = State::not_burned;
        // Fields of the block whose asked bits the read back lacks (by name; empty when the
        // chip was not read back or holds every asked bit).
        std::vector<std::string> missing_fields;
    };

    // Takes what the set's blocks hold and have pending: the confirmed burn about to start.
    explicit BurnAccount(const KovaEfusesBase& set);

    void handed(int block_id);
    void read_back_as_asked(int block_id);
    bool any_handed() const;

    // The blocks the burn asked something of, from the highest down (the burn's order). With
    // `read_back` the set's blocks and fields hold a fresh read of the chip; without it only
    // what the burn cycle saw counts.
    std::vector<BlockReport> blocks(const KovaEfusesBase& set, bool read_back) const;

    // True when every asked block reads back as asked.
    static bool complete(const std::vector<BlockReport>& reports);
    // One line per block: "  BLOCK_KEY0      burned and read back".
    static std::string lines(const std::vector<BlockReport>& reports);

    // The warnings for key blocks that hold their new key without the purpose or protections
    // the burn asked, and the line (after `prefix`, "orvex --chip ...") that finishes them;
    // empty when there is none.
    std::string open_key_text(const KovaEfusesBase& set, const std::vector<BlockReport>& reports,
                              bool read_back, const std::string& prefix) const;

  private:
    struct Entry {
        BitString asked;
        BitString before;
        bool handed = false;
        bool read_back_as_asked = false;
    };
    std::vector<Entry> entries_;  // index == block id
    // The display values the burn asked of BLOCK0's fields, by name.
    std::vector<std::pair<std::string, std::string>> asked_values_;
};

}  // namespace orvex
