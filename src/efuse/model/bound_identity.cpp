#include "efuse/model/bound_identity.h"

#include "efuse/chip_description.h"
#include "efuse/fields/mac_address.h"
#include "efuse/model/efuse_block_base.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/kova_efuses_base.h"
#include "efuse/util.h"

namespace orvex {
namespace {

// The block words that hold a field's bits: first word and count.
RegisterRange words_of(const EfuseFieldBase& field, const EfuseBlockBase& block) {
    const auto first = static_cast<std::uint32_t>(field.bit_offset() / 32);
    const auto last = static_cast<std::uint32_t>((field.bit_offset() + field.bit_len - 1) / 32);
    return {block.rd_addr + 4 * first, last - first + 1};
}

}  // namespace

BoundIdentity::BoundIdentity(KovaEfusesBase& set) : chip_name_(set.kova->CHIP_NAME()) {
    const IdentityFields& names = set.chip.identity_fields;
    const std::pair<std::string_view, const char*> wanted[] = {{names.factory_mac, "factory MAC"},
                                                               {names.unique_id, "unique id"}};
    for (const auto& [name, label] : wanted) {
        if (name.empty()) continue;
        const EfuseFieldBase* field = set.find_field(std::string(name));
        if (field == nullptr || field->is_field_calculated() || field->bit_len <= 0) continue;
        parts_.push_back({field, label, name == names.factory_mac,
                          field->own_bits(field->parent_block_read_bits()),
                          BitString(static_cast<std::size_t>(field->bit_len))});
    }
}

void BoundIdentity::allow_pending_bits() {
    for (Part& part : parts_)
        part.may_gain |= part.field->own_bits(part.field->parent_block().write_bits);
}

std::vector<BitString> BoundIdentity::read_from(KOVALoader& link) const {
    std::vector<RegisterRange> ranges;
    for (const Part& part : parts_)
        ranges.push_back(words_of(*part.field, part.field->parent_block()));
    link.forget_read_ahead();
    link.prefetch_regs(ranges);  // one request where the link reads in batches
    std::vector<BitString> bits;
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        const EfuseBlockBase& block = parts_[i].field->parent_block();
        std::vector<std::uint32_t> image(static_cast<std::size_t>(block.get_block_len() / 4), 0);
        const std::uint32_t first = (ranges[i].addr - block.rd_addr) / 4;
        for (std::uint32_t w = 0; w < ranges[i].words && first + w < image.size(); ++w)
            image[first + w] = link.read_reg(ranges[i].addr + 4 * w);
        bits.push_back(parts_[i].field->own_bits(BitString::from_words(image)));
    }
    return bits;
}

void BoundIdentity::check(KOVALoader& link, const std::string& outcome) const {
    const std::string port = link.port_name().empty() ? "" : " on " + link.port_name();
    if (link.CHIP_NAME() != chip_name_) {
        throw OtherBoardAnswered("Another board answered" + port + ": a " + link.CHIP_NAME() +
                                 ", not the " + chip_name_ + " this run was bound to. " + outcome);
    }
    if (link.secure_download_mode()) return;  // its eFuses cannot be read
    const std::vector<BitString> now = read_from(link);
    std::vector<BitString> bound;
    bool same = true;
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        const Part& part = parts_[i];
        bound.push_back(part.bound);
        // Burned bits stay; new ones are only those the burn was asked to add.
        same = same && now[i].contains(part.bound) && (part.bound | part.may_gain).contains(now[i]);
    }
    if (same) return;
    throw OtherBoardAnswered("Another board answered" + port +
                             ": this run was bound to the board with " + text(bound) +
                             ", and the board answering now has " + text(now) + ". " + outcome);
}

std::string BoundIdentity::text(const std::vector<BitString>& bits) const {
    std::string text;
    for (std::size_t i = 0; i < parts_.size() && i < bits.size(); ++i) {
        text += (text.empty() ? "" : ", ") + parts_[i].label + " " +
                (parts_[i].mac ? mac_address_text(bits[i].bytes_raw())
                               : hexify(bits[i].bytes_address()));
    }
    return text.empty() ? "no identity fields" : text;
}

}  // namespace orvex
