/*
 * Adapts an eFuse set to the ControllerHost interface. It holds no state beyond the reference to
 * the set, so link changes, block errors and field values are seen by other users of the set at
 * once.
 */
#include "efuse/controller/efuse_set_host.h"

#include <string>

#include "core/fatal_error.h"
#include "efuse/controller/burn_ended_connection.h"
#include "efuse/model/efuse_block_base.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/kova_efuses_base.h"

namespace orvex {

KOVALoader& EfuseSetHost::kova() {
    if (!set_.kova) {
        throw FatalError("No chip link");
    }
    return *set_.kova;
}

// The set's link is replaced here, so call kova() again afterwards and do not keep an earlier
// reference.
void EfuseSetHost::reconnect() {
    set_.kova = set_.reconnect_chip(set_.kova);
}

bool EfuseSetHost::debug() const {
    return set_.debug;
}

int EfuseSetHost::block_count() const {
    return static_cast<int>(set_.blocks.size());
}

void EfuseSetHost::set_block_errors(int block_id, int num_errors, bool fail) {
    // The block number doubles as the index into the set; at() throws std::out_of_range for a
    // number without a block.
    EfuseBlockBase& block = *set_.blocks.at(static_cast<std::size_t>(block_id));
    block.num_errors = num_errors;
    block.fail = fail;
}

void EfuseSetHost::set_block0_error_words(const std::vector<std::uint32_t>& words) {
    EfuseBlockBase& block0 = *set_.blocks.at(0);
    if (!block0.error_bits) {
        return;
    }
    // The flags cover BLOCK0's words; words the controller does not report stay clear.
    std::vector<std::uint32_t> flags(block0.error_bits->size() / 32, 0);
    // Stops at the shorter list, so surplus words are dropped.
    for (std::size_t i = 0; i < flags.size() && i < words.size(); ++i) {
        flags[i] = words[i];
    }
    block0.error_bits = BitString::from_words(flags);
}

void EfuseSetHost::print_block0_error_bits() {
    const EfuseBlockBase& block0 = *set_.blocks.at(0);
    if (block0.error_bits) {
        block0.print_block(*block0.error_bits, "err__regs", true);
    }
}

FieldBurnState EfuseSetHost::field_burn_state(std::string_view field_name) {
    try {
        EfuseFieldBase& field = set_.lookup(std::string(field_name));
        return {.burned = field.get_bitstring(true).any(),
                .pending = field.get_bitstring(false).any()};
    } catch (const EfuseNotFound&) {
        // Both flags stay false, so a caller testing for "pending but not burned" gets no match.
        return {};
    }
}

void EfuseSetHost::exit_process(int status) {
    // This type does not derive from FatalError, so handlers for FatalError let it pass.
    throw BurnEndedConnection(status);
}

}  // namespace orvex
