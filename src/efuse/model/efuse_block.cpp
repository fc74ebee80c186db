/*
 * Adds the chip's coding to the shared block: it settles the parent set's coding scheme at
 * construction and turns pending bits into program words at burn time. With ReedSolomon coding the
 * block number alone picks plain or coded words, while the classic chip follows the scheme stored
 * in the set.
 */
#include "efuse/model/efuse_block.h"

#include "core/fatal_error.h"
#include "efuse/coding/reed_solomon.h"
#include "efuse/coding/three_four.h"
#include "efuse/coding/words.h"
#include "efuse/model/kova_efuses_base.h"
#include "efuse/registers/efuse_registers.h"

namespace orvex {

KovaEfusesBase& EfuseBlock::prepare_coding_scheme(KovaEfusesBase& parent, BlockCoding coding,
                                                  bool skip_read) {
    if (coding == BlockCoding::ReedSolomon) {
        parent.read_coding_scheme();
    } else if (skip_read) {
        // Nothing is read from the chip (help output): treat the blocks as uncoded.
        parent.coding_scheme = EfuseRegistersBase::CODING_SCHEME_NONE;
    } else if (!parent.coding_scheme) {
        // The scheme is kept in the set, so later classic blocks reuse it.
        parent.read_coding_scheme();
    }
    return parent;
}

// The helper gets the coding parameter because coding_ is not yet initialised while the base class
// is being built.
EfuseBlock::EfuseBlock(KovaEfusesBase& parent, const BlockDefinition& row, BlockCoding coding,
                       bool skip_read)
    : EfuseBlockBase(prepare_coding_scheme(parent, coding, skip_read), row, skip_read),
      coding_(coding) {}

std::vector<std::uint32_t> EfuseBlock::apply_coding_scheme() {
    Bytes data = write_bits.bytes_address();
    if (coding_ == BlockCoding::ReedSolomon) {
        if (id == 0) return coding::padded_words(data, len_of_burn_unit());
        return coding::rs_encode_block(data);
    }
    // Block 0 reports no coding here, so it stays plain even when the set's scheme is 3/4.
    switch (get_coding_scheme()) {
        case EfuseRegistersBase::CODING_SCHEME_NONE:
            return coding::padded_words(data, 0);
        case EfuseRegistersBase::CODING_SCHEME_34:
            return coding::c34_encode_block(data);
        default:
            throw FatalError("Coding scheme (" + std::to_string(get_coding_scheme()) +
                             ") not supported");
    }
}

}  // namespace orvex
