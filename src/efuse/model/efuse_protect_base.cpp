/*
 * Answers whether a block or field may be read or written, and stages the bits that take those
 * rights away. The answers come from the read_bits of RD_DIS and WR_DIS, so a protection that is
 * only pending does not count until it is burned and the fields are updated. Staging goes through
 * the save() of those two fields and burns nothing by itself.
 */
#include "efuse/model/efuse_protect_base.h"

#include <bit>

#include "core/fatal_error.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/kova_efuses_base.h"

namespace orvex {

EfuseProtectBase::EfuseProtectBase(KovaEfusesBase& parent_set, std::string name_,
                                   std::optional<int> write_disable_bit_,
                                   ReadDisableBits read_disable_bit_)
    : parent(&parent_set),
      name(std::move(name_)),
      write_disable_bit(write_disable_bit_),
      read_disable_bit(std::move(read_disable_bit_)) {}

std::uint64_t EfuseProtectBase::get_read_disable_mask(std::optional<int> blk_part) const {
    return read_disable_bit.mask(blk_part);
}

int EfuseProtectBase::get_count_read_disable_bits() const {
    return std::popcount(get_read_disable_mask());
}

// One set bit from the mask is enough: mask 0110 with RD_DIS 0100 means not readable. With
// blk_part, only that part's bit is looked at. Mask bits beyond the width of RD_DIS are ignored.
bool EfuseProtectBase::is_readable(std::optional<int> blk_part) const {
    if (!read_disable_bit.present()) return true;
    const BitString& rd_dis = (*parent)["RD_DIS"].read_bits;
    std::uint64_t mask = get_read_disable_mask(blk_part);
    for (std::size_t bit = 0; bit < 64 && bit < rd_dis.size(); ++bit) {
        if (((mask >> bit) & 1U) != 0 && rd_dis.test(bit)) return false;
    }
    return true;
}

bool EfuseProtectBase::is_writeable() const {
    if (!write_disable_bit) return true;
    const BitString& wr_dis = (*parent)["WR_DIS"].read_bits;
    auto bit = static_cast<std::size_t>(*write_disable_bit);
    // A bit number outside WR_DIS counts as unprotected, and the size test must come first to keep
    // test() in range.
    return bit >= wr_dis.size() || !wr_dis.test(bit);
}

void EfuseProtectBase::disable_read() {
    if (!read_disable_bit.present()) throw FatalError("This eFuse cannot be read-disabled");
    EfuseFieldBase& rd_dis = (*parent)["RD_DIS"];
    if (!rd_dis.is_writeable()) {
        throw FatalError(
            "This eFuse cannot be read-disabled due to the RD_DIS field being already "
            "write-disabled");
    }
    // Passes only the bits to add. check_new_value() exempts RD_DIS and WR_DIS from repeating bits
    // already set, and the OR keeps those.
    rd_dis.save(BigInt::from_uint64(get_read_disable_mask()));
}

void EfuseProtectBase::disable_write() {
    // Refused before anything is staged: without its own bit nothing could protect it.
    if (!write_disable_bit) throw FatalError("This eFuse cannot be write-disabled");
    EfuseFieldBase& wr_dis = (*parent)["WR_DIS"];
    if (!wr_dis.is_writeable()) {
        throw FatalError(
            "This eFuse cannot be write-disabled due to the WR_DIS field being already "
            "write-disabled");
    }
    // As wide as WR_DIS, because save_to_block() refuses any other length.
    BitString bit(static_cast<std::size_t>(wr_dis.bit_len));
    bit.set(static_cast<std::size_t>(*write_disable_bit));
    wr_dis.save(bit);
}

// Both protections are tested separately, so when the error policy only logs, a block that has
// both gets both messages; when it throws, the first one ends the check.
void EfuseProtectBase::check_wr_rd_protect() {
    if (!is_readable()) {
        parent->print_error_msg("\t" + name + " is read-protected." +
                                "\tBurn in this case may damage an already written value.");
    }
    if (!is_writeable()) {
        parent->print_error_msg("\t" + name + " is write-protected. Burn is not possible.");
    }
}

}  // namespace orvex
