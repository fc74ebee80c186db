#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "efuse/definitions/read_disable_bits.h"

namespace orvex {

class KovaEfusesBase;

// What blocks and fields share: their name, their set, and the WR_DIS / RD_DIS bits that protect
// them.
class EfuseProtectBase {
  public:
    EfuseProtectBase(KovaEfusesBase& parent, std::string name, std::optional<int> write_disable_bit,
                     ReadDisableBits read_disable_bit);
    virtual ~EfuseProtectBase() = default;

    KovaEfusesBase* parent;
    std::string name;
    std::optional<int> write_disable_bit;
    ReadDisableBits read_disable_bit;

    // The RD_DIS mask: every listed bit, or only part `blk_part`'s bit of a list.
    std::uint64_t get_read_disable_mask(std::optional<int> blk_part = std::nullopt) const;
    int get_count_read_disable_bits() const;
    bool is_readable(std::optional<int> blk_part = std::nullopt) const;
    bool is_writeable() const;
    // Stage the protection bits in RD_DIS / WR_DIS; FatalError when that is impossible.
    void disable_read();
    void disable_write();
    // Reports read or write protection through the set's error policy.
    void check_wr_rd_protect();
};

}  // namespace orvex
