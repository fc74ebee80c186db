/*
 * Sorts a chip's eFuses into key slots, the custom MAC and plain named fields. The constructor
 * does the sorting once, choosing one of three slot builders by the chip's key-burn form; each
 * builder passes its slots to add_slot and records the fields that belong to keys.
 * is_manifest_field later relies on that record, so it gives its full answer only after
 * construction. Slot contents such as the purpose and `in_use` are a snapshot of the eFuses at
 * that time.
 */
#include "ops/manifest_layout.h"

#include <algorithm>

#include "efuse/keys/key_commands_traits.h"
#include "efuse/model/efuse_block_base.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/kova_efuses_base.h"
#include "ops/key_blocks.h"

namespace orvex {
namespace {

// Categories the factory writes: a manifest of one chip must apply to another of its family.
bool factory_category(const std::string& category) {
    return category == "identity" || category == "calibration" || category == "MAC";
}

// Compares bits with bits: the field's length against the width of its block's read data.
bool covers_whole_block(const EfuseFieldBase& field) {
    return static_cast<std::size_t>(field.bit_len) == field.parent_block().read_bits.size();
}

// Other fields with bits of their own in the field's block.
bool shares_block(const KovaEfusesBase& efuses, const EfuseFieldBase& field) {
    return std::any_of(efuses.begin(), efuses.end(), [&field](const auto& other) {
        return other.get() != &field && other->block == field.block &&
               !other->is_field_calculated() && other->efuse_class != "keyblock";
    });
}

// A block's key field covers the fields that share the block; burned bits that none of those
// holds mean a key was written over the whole block.
bool holds_bits_of_its_own(const KovaEfusesBase& efuses, const EfuseFieldBase& key_field) {
    // `others` becomes a mask with ones wherever a named field of the block lies. Burned bits
    // outside that mask belong to no such field.
    const std::size_t width = key_field.read_bits.size();
    BitString others(width);
    for (const auto& other : efuses) {
        // Calculated fields are skipped before `word` and `pos` are read, since both are
        // dereferenced without a check.
        if (other.get() == &key_field || other->block != key_field.block ||
            other->is_field_calculated() || other->efuse_class == "keyblock") {
            continue;
        }
        // Turns word and bit position into a bit offset in the block: word 1, position 3 gives 32
        // * 1 + 3 = 35.
        const auto from = static_cast<std::size_t>(32 * *other->word + *other->pos);
        if (from >= width) continue;
        // Cut at the end of the key field, so a field that reaches past it cannot write outside
        // the mask.
        const std::size_t length = std::min<std::size_t>(other->bit_len, width - from);
        others.overwrite(from, ~BitString(length));
    }
    return (key_field.read_bits & ~others).any();
}

// A protection counts as use even if no bit reads as burned.
bool holds_something(EfuseFieldBase& key_field) {
    return key_field.read_bits.any() || !key_field.is_readable() || !key_field.is_writeable();
}

}  // namespace

ManifestLayout::ManifestLayout(KovaEfusesBase& efuses, const KeyCommandsTraits* traits)
    : efuses_(efuses), custom_mac_(efuses.find_field("CUSTOM_MAC")) {
    // The plain search comes first and the lookup is tried only when it finds nothing. If that
    // throws EfuseNotFound, the pointer stays null and the chip counts as having no custom MAC.
    if (custom_mac_ == nullptr) {
        try {
            custom_mac_ = &efuses.lookup("CUSTOM_MAC");  // a chip may add it on demand
        } catch (const EfuseNotFound&) {
        }
    }
    // Without traits there are no slots and no recorded key fields; the custom MAC is still
    // available.
    if (traits == nullptr) return;
    switch (traits->form) {
        case KeyBurnForm::key_purpose_blocks:
            add_purpose_block_slots(*traits);
            break;
        case KeyBurnForm::half_block:
            add_half_block_slots(*traits);
            break;
        case KeyBurnForm::classic:
            add_classic_slots(*traits);
            break;
    }
}

void ManifestLayout::add_slot(KeySlot slot) {
    // The fields are recorded before the slot is moved into the list.
    key_fields_.insert(slot.key_field);
    if (slot.purpose_field != nullptr) key_fields_.insert(slot.purpose_field);
    slots_.push_back(std::move(slot));
}

void ManifestLayout::add_purpose_block_slots(const KeyCommandsTraits& traits) {
    for (const auto& block : efuses_.blocks) {
        if (!block->key_purpose_name) continue;
        // A slot needs a field with the block's own name to hold the key; blocks without one are
        // passed over.
        EfuseFieldBase* key_field = efuses_.find_field(block->name);
        if (key_field == nullptr) continue;
        EfuseFieldBase& purpose_field = efuses_[*block->key_purpose_name];
        // A purpose kept in two fields: the companion holds the high part.
        if (EfuseFieldBase* high = efuses_.find_field(*block->key_purpose_name + "_H")) {
            key_fields_.insert(high);
        }
        KeySlot slot{block->name, block->name, key_field, &purpose_field,
                     key_purpose_of(purpose_field)};
        // Without a purpose table, or with a purpose missing from it, the slot counts as no
        // digest.
        const KeyPurpose* row = traits.purposes ? traits.purposes->find(slot.purpose) : nullptr;
        slot.digest = row != nullptr && row->kind == PurposeKind::digest;
        // One sign is enough: a purpose other than USER, burned or protected key bits, or a
        // purpose field that can no longer be changed.
        slot.in_use =
            slot.purpose != "USER" || holds_something(*key_field) || !purpose_field.is_writeable();
        add_slot(std::move(slot));
    }
}

void ManifestLayout::add_half_block_slots(const KeyCommandsTraits& traits) {
    const HalfBlockKeys& halves = *traits.half_block;
    EfuseFieldBase& whole = efuses_[std::string(halves.whole_block_field)];
    EfuseFieldBase& lower = efuses_[std::string(halves.lower_field)];
    EfuseFieldBase& upper = efuses_[std::string(halves.upper_field)];
    EfuseFieldBase& flag = efuses_[std::string(halves.key_length_flag)];
    // All four are recorded before the branch, so none of them appears as a plain field, whichever
    // layout the flag selects.
    key_fields_.insert({&whole, &lower, &upper, &flag});
    const std::string block = efuses_.blocks.at(whole.block)->name;
    // A burned length flag means one key fills the whole block, so there is a single slot, already
    // in use. Otherwise each half is a slot of its own, the lower for a key and the upper for a
    // digest.
    if (flag.read_bits.any()) {
        add_slot({whole.name, block, &whole, nullptr, std::string(halves.whole_key_purpose), false,
                  true});
        return;
    }
    add_slot({lower.name, block, &lower, nullptr, std::string(halves.lower_purpose), false,
              lower.read_bits.any() || !lower.is_readable()});
    add_slot({upper.name, block, &upper, nullptr, std::string(halves.upper_purpose), true,
              upper.read_bits.any() || !upper.is_readable()});
}

void ManifestLayout::add_classic_slots(const KeyCommandsTraits& traits) {
    for (const auto& block : efuses_.blocks) {
        // Block 0 never becomes a key slot here; its fields are judged one by one in
        // is_manifest_field.
        if (block->id == 0) continue;
        EfuseFieldBase* key_field = efuses_.find_field(block->name);
        if (key_field == nullptr) continue;
        if (shares_block(efuses_, *key_field)) {
            // A block of named fields (the custom MAC's) is a key slot only once a key went in.
            if (!key_field->is_readable() || !holds_bits_of_its_own(efuses_, *key_field)) continue;
            // A key written over the block replaces the MAC's bits, so the block is offered as a
            // key slot and no longer as the custom MAC.
            if (custom_mac_ != nullptr && custom_mac_->block == block->id) custom_mac_ = nullptr;
        }
        KeySlot slot{block->name, block->name, key_field, nullptr, "", false, false};
        // A read-protected key went in under the name that reverses and read-protects it.
        if (!key_field->is_readable() && traits.classic != nullptr) {
            for (std::string_view name : traits.classic->reversed_names) {
                // Several names may lead to the same block; the last match in the list gives the
                // slot its name.
                if (efuses_.get_index_block_by_name(std::string(name)) == block->id) {
                    slot.label = slot.block = std::string(name);  // burn-key's name for it
                }
            }
        }
        slot.in_use = holds_something(*key_field);
        slot.digest_or_key =
            traits.classic != nullptr && block->name == traits.classic->digest_field;
        add_slot(std::move(slot));
    }
}

// The exclusions come first, so a key-length flag in block 0 is refused before the rule that
// accepts block 0 fields. Outside block 0, a field must fill its block and share it with no other
// named field.
bool ManifestLayout::is_manifest_field(const EfuseFieldBase& field) const {
    if (field.is_field_calculated() || factory_category(field.category)) return false;
    if (key_fields_.count(&field) != 0 || &field == custom_mac_) return false;
    if (field.block == 0) return true;
    return covers_whole_block(field) && !shares_block(efuses_, field);
}

}  // namespace orvex
