#include "provision/provision_keys.h"

#include <string.h>

#include <algorithm>

#include "core/fatal_error.h"
#include "efuse/chip_description.h"
#include "efuse/fields/efuse_key_purpose_field.h"
#include "efuse/keys/key_commands_traits.h"
#include "efuse/model/efuse_block_base.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/kova_efuses_base.h"
#include "ops/burn_staging.h"
#include "provision/generated_key_slot.h"

namespace orvex::provision {
namespace {

std::string one_line(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// The field a generated key goes into on a chip with key purposes (one block).
EfuseFieldBase& key_field(KovaEfusesBase& efuses, const ManifestKey& key) {
    return efuses[find_block(efuses, key.block).name];
}

}  // namespace

BoardKeys::BoardKeys(Manifest& manifest, KovaEfusesBase& efuses, const KeyCommandsTraits* traits,
                     std::vector<ManifestProblem>& problems)
    : efuses_(efuses), traits_(traits) {
    // A manifest of another family is refused as a whole; its keys mean nothing here.
    if (!manifest.chip.empty() && manifest.chip != efuses.chip.key) return;
    for (ManifestKey& key : manifest.keys) {
        if (!key.generate) continue;
        Slot slot;
        slot.key = &key;
        try {
            if (traits == nullptr) throw FatalError("this chip takes no keys");
            slot.size = generated_key_size(efuses, *traits, key);
        } catch (const FatalError& error) {
            problems.push_back({key.line, key.label + ": " + one_line(error.what())});
            continue;
        }
        if (key.escrow) {
            try {
                slot.escrow = EscrowRecipient::load(*key.escrow);
            } catch (const FatalError& error) {
                problems.push_back({key.escrow_line ? key.escrow_line : key.line,
                                    key.label + ": " + one_line(error.what())});
                continue;
            }
        }
        slots_.push_back(std::move(slot));
    }
}

BoardKeys::~BoardKeys() {
    for (Slot& slot : slots_) {
        slot.key->generated_bytes = {};
        if (!slot.taken_back.empty())
            explicit_bzero(slot.taken_back.data(), slot.taken_back.size());
    }
}

void BoardKeys::make(const std::vector<StoredRecord>& earlier, AttemptRecord& record) {
    for (Slot& slot : slots_) {
        const ManifestKey& key = *slot.key;
        const EfuseFieldBase& field = efuses_[find_block(efuses_, key.block).name];
        // A read-protected block is apply-config's to judge (its purpose matches, or it is
        // refused); the entry still needs bytes to be checked, which it will not burn.
        const bool open = field.is_readable() && field.read_bits.any();
        if (open) {
            take_back(slot, earlier);
            slot.key->generated_bytes = slot.taken_back;
        } else {
            slot.made = GeneratedKey::generate(slot.size);
            slot.key->generated_bytes = slot.made->bytes();
            if (!field.is_readable()) continue;
            slot.fingerprint = slot.made->fingerprint();
            if (slot.escrow) slot.escrow_blob = slot.escrow->seal(slot.made->bytes());
        }
        record.burned_keys.push_back({key.block, key.purpose.value_or(""), slot.fingerprint});
        if (!slot.escrow_blob.empty()) record.escrow.push_back({key.block, slot.escrow_blob});
    }
}

void BoardKeys::take_back(Slot& slot, const std::vector<StoredRecord>& earlier) {
    const ManifestKey& key = *slot.key;
    const std::string block = find_block(efuses_, key.block).name;
    // The latest record of the board that names a key for the block, and its escrow blob.
    const BurnedKey* recorded = nullptr;
    for (auto it = earlier.rbegin(); it != earlier.rend() && recorded == nullptr; ++it) {
        for (const BurnedKey& k : it->record.burned_keys) {
            if (k.block == block && !k.fingerprint.empty()) recorded = &k;
        }
        if (recorded == nullptr) continue;
        for (const EscrowBlob& blob : it->record.escrow) {
            if (blob.block == block) slot.escrow_blob = blob.cms;
        }
    }
    if (recorded == nullptr) {
        throw FatalError(block +
                         " already holds data, and no record of this board names a key "
                         "for it: it is left as it is.");
    }
    const bool one_block = traits_->form == KeyBurnForm::key_purpose_blocks &&
                           slot.size == static_cast<std::size_t>(efuses_[block].bit_len / 8);
    const HeldKey held = one_block ? held_key(efuses_, *traits_, {block}, key.purpose.value_or(""),
                                              recorded->fingerprint)
                                   : HeldKey::differs;
    if (held != HeldKey::matches) {
        throw FatalError(block +
                         " holds data that is not the key recorded for this board "
                         "(fingerprint " +
                         recorded->fingerprint + "): it is left as it is and nothing is burned.");
    }
    // The key as burn-key was given it: the block's bytes, its byte reversal undone.
    EfuseFieldBase& field = key_field(efuses_, key);
    Bytes bytes = field.read_bits.bytes_address();
    auto* purpose = dynamic_cast<EfuseKeyPurposeField*>(
        &efuses_[*find_block(efuses_, key.block).key_purpose_name]);
    if (purpose != nullptr && purpose->need_reverse(key.purpose.value_or("")))
        std::reverse(bytes.begin(), bytes.end());
    slot.taken_back.assign(bytes.begin(), bytes.end());
    explicit_bzero(bytes.data(), bytes.size());
    slot.fingerprint = recorded->fingerprint;
    if (key_fingerprint(slot.taken_back) != slot.fingerprint) {
        throw FatalError(block +
                         " holds the recorded key, but it cannot be taken back from "
                         "the block: it is left as it is.");
    }
}

std::string BoardKeys::fingerprint(const std::string& block) const {
    for (const Slot& slot : slots_) {
        if (find_block(efuses_, slot.key->block).name == block) return slot.fingerprint;
    }
    return "";
}

}  // namespace orvex::provision
