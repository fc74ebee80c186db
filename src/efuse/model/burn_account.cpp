/*
 * Tells, block by block, how far a burn got. The constructor copies each block's pending and
 * present bits before programming starts, because EfuseBlockBase::burn clears the pending ones
 * later. During the burn, handed and read_back_as_asked set marks on the entry of one block.
 * Afterwards blocks weighs those copies and marks, with a fresh read if there is one, into
 * reports, which complete, lines and open_key_text then take as their input.
 */
#include "efuse/model/burn_account.h"

#include "efuse/model/efuse_block_base.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/kova_efuses_base.h"
#include "efuse/model/open_keys.h"
#include "efuse/model/text_format.h"
#include "efuse/registers/block_definition.h"

namespace orvex {
namespace {

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

const char* state_text(BurnAccount::State state) {
    switch (state) {
        case BurnAccount::State::not_burned:
            return "not burned";
        case BurnAccount::State::burned_not_verified:
            return "burned but not verified";
        case BurnAccount::State::burned_and_read_back:
            return "burned and read back";
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return "";
}

// The fields of block `block_id` with an asked bit that `read` lacks.
std::vector<std::string> fields_lacking(const KovaEfusesBase& set, int block_id,
                                        const BitString& asked, const BitString& read) {
    std::vector<std::string> names;
    for (const auto& field : set.efuses) {
        if (field->block != block_id || field->is_field_calculated()) continue;
        // Only the field's own part of the block is compared. Asked 0b11 with 0b01 read back names
        // the field, while a field with no asked bit is passed over.
        const BitString wanted = field->own_bits(asked);
        if (wanted.any() && !field->own_bits(read).contains(wanted)) names.push_back(field->name);
    }
    return names;
}

}  // namespace

BurnAccount::BurnAccount(const KovaEfusesBase& set) {
    for (const auto& block : set.blocks) {
        // Entries are pushed in the order of the set's blocks, so a block's id serves as its index
        // only while that order follows the ids.
        entries_.push_back({block->write_bits, block->read_bits});
    }
    for (const auto& field : set.efuses) {
        if (field->block != 0 || field->is_field_calculated()) continue;
        // A BLOCK0 field without a pending bit was not part of the request, so no value is kept
        // for it.
        if (field->own_bits(entries_.at(0).asked).none()) continue;
        asked_values_.emplace_back(field->name, value_text(field->get(false)));
    }
}

std::string BurnAccount::open_key_text(const KovaEfusesBase& set,
                                       const std::vector<BlockReport>& reports, bool read_back,
                                       const std::string& prefix) const {
    // Without anything asked of BLOCK0 there is no purpose or protection left to finish.
    if (entries_.empty() || entries_.front().asked.none()) return {};
    std::vector<const EfuseBlockBase*> holding;
    // BLOCK0's content is certain if it was never handed over. Once handed, it is certain only
    // when its report comes with a read back.
    bool block0_certain = !entries_.front().handed;
    for (const BlockReport& report : reports) {
        if (report.id == 0) {
            block0_certain = block0_certain || read_back;
            continue;
        }
        // A key counts as present only when its block read back as asked, so a partly burned key
        // block gets no finishing line.
        if (report.state != State::burned_and_read_back) continue;
        if (set.Blocks != nullptr && !set.Blocks->may_hold_key(report.id)) continue;
        holding.push_back(set.blocks.at(static_cast<std::size_t>(report.id)).get());
    }
    // Without a read back BLOCK0 counts as holding only what it held before.
    const BitString& held = read_back ? set.blocks.front()->read_bits : entries_.front().before;
    return open_key_report(open_keys(set, holding, entries_.front().asked, held, asked_values_),
                           prefix, block0_certain);
}

void BurnAccount::handed(int block_id) {
    // An id without an entry makes at throw std::out_of_range.
    entries_.at(static_cast<std::size_t>(block_id)).handed = true;
}

void BurnAccount::read_back_as_asked(int block_id) {
    entries_.at(static_cast<std::size_t>(block_id)).read_back_as_asked = true;
}

bool BurnAccount::any_handed() const {
    for (const Entry& entry : entries_) {
        if (entry.handed) return true;
    }
    return false;
}

std::vector<BurnAccount::BlockReport> BurnAccount::blocks(const KovaEfusesBase& set,
                                                          bool read_back) const {
    std::vector<BlockReport> reports;
    // The test comes before the decrement, so the unsigned index runs from the last entry down to
    // 0 and does not wrap inside the loop.
    for (std::size_t i = entries_.size(); i-- > 0;) {
        const Entry& entry = entries_[i];
        if (entry.asked.none()) continue;
        const EfuseBlockBase& block = *set.blocks.at(i);
        BlockReport report{block.id, block.name, State::not_burned, {}};
        if (!entry.handed) {
            report.state = State::not_burned;
        } else if (read_back && block.is_readable()) {
            const BitString& read = block.read_bits;
            if (read.contains(entry.asked)) {
                report.state = State::burned_and_read_back;
            } else {
                // Nothing new among the asked bits: the program command never took effect.
                const bool untouched = (read & entry.asked) == (entry.before & entry.asked);
                report.state = untouched ? State::not_burned : State::burned_not_verified;
                if (!untouched)
                    report.missing_fields = fields_lacking(set, block.id, entry.asked, read);
            }
        } else {
            // A block read back as asked during the burn, read-protected since, stays so.
            report.state =
                entry.read_back_as_asked ? State::burned_and_read_back : State::burned_not_verified;
        }
        reports.push_back(std::move(report));
    }
    return reports;
}

bool BurnAccount::complete(const std::vector<BlockReport>& reports) {
    for (const BlockReport& report : reports) {
        // One block in another state is enough for false; an empty list gives true, as nothing was
        // asked.
        if (report.state != State::burned_and_read_back) return false;
    }
    return true;
}

std::string BurnAccount::lines(const std::vector<BlockReport>& reports) {
    std::string text;
    for (const BlockReport& report : reports) {
        text += "  " + text::left(report.name, 16) + " " + state_text(report.state);
        if (!report.missing_fields.empty()) {
            text += " (the chip lacks " + joined(report.missing_fields) + ")";
        }
        text += "\n";
    }
    return text;
}

}  // namespace orvex
