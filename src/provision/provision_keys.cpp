/*
 * Prepares the keys a manifest asks to have generated, ahead of the burn. The constructor turns
 * such an entry into either a slot or a problem; make() then gives the slots their bytes, new or
 * read back from the chip, and copies the results into the manifest entries and the attempt
 * record. Slots point into the caller's manifest, so it must outlive the object and its key list
 * must not be resized meanwhile. The two lookups at the end answer from the slots and have nothing
 * to tell before make() has run.
 */
#include "provision/provision_keys.h"

#include <string.h>

#include <algorithm>

#include "core/fatal_error.h"
#include "efuse/chip_description.h"
#include "efuse/keys/key_commands_traits.h"
#include "efuse/model/efuse_block_base.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/kova_efuses_base.h"
#include "ops/burn_staging.h"
#include "ops/key_blocks.h"
#include "ops/manifest_entries.h"
#include "provision/generated_key_slot.h"

namespace orvex::provision {
namespace {

// Makes a multi-line error fit one problem entry: "a\nb" becomes "a b".
std::string one_line(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// explicit_bzero because a compiler may drop a plain memset on memory that is about to be freed.
// The vector keeps its size.
void wipe(std::vector<std::uint8_t>& bytes) {
    if (!bytes.empty()) explicit_bzero(bytes.data(), bytes.size());
}

}  // namespace

BoardKeys::BoardKeys(Manifest& manifest, KovaEfusesBase& efuses, const KeyCommandsTraits* traits,
                     std::vector<ManifestProblem>& problems)
    : efuses_(efuses), traits_(traits) {
    // A manifest of another family is refused as a whole; its keys mean nothing here.
    if (!manifest.chip.empty() && manifest.chip != efuses.chip.key) return;
    for (const ManifestKey& key : manifest.keys) named_blocks_.push_back(key.block);
    for (ManifestKey& key : manifest.keys) {
        if (!key.generate) continue;
        Slot slot;
        slot.key = &key;
        // A bad entry becomes a problem and gets no slot, and the loop goes on, so one run can
        // report the faults of several entries.
        try {
            if (traits == nullptr) throw FatalError("this chip takes no keys");
            slot.size = generated_key_size(efuses, *traits, key);
            // The resolved name, not the manifest's spelling, is what the eFuse lookups, the
            // record and the lookups below use.
            slot.block = find_block(efuses, key.block).name;
            slot.two_blocks = is_multiblock(*traits, key.purpose.value_or(""));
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
    // The manifest outlives this object, so its entries let go of the key bytes here, before the
    // slots that own the keys are destroyed.
    for (Slot& slot : slots_) slot.key->generated_bytes = {};
}

// Slots are handled in manifest order. A second block chosen for one joins `taken`, so that a
// later 512-bit key is not given the same one.
void BoardKeys::make(const std::vector<StoredRecord>& earlier, AttemptRecord& record) {
    std::vector<std::string> taken = named_blocks_;  // no second half goes there
    for (Slot& slot : slots_) {
        const std::string purpose = slot.key->purpose.value_or("");
        if (!efuses_[slot.block].is_readable()) {
            // A read-protected block is apply-config's to judge (its purpose matches, or it is
            // refused); the entry still needs bytes to be checked, which it will not burn.
            slot.made = GeneratedKey::generate(slot.size);
            slot.key->generated_bytes = slot.made->bytes();
            // Skips the rest for this entry: its fingerprint and second block stay empty and the
            // record gets no key for it.
            continue;
        }
        const std::optional<Recorded> recorded = recorded_key(slot, earlier);
        const std::string recorded_second = recorded ? recorded->second_block : "";
        // The recorded second block counts too. If it holds data while the first is empty,
        // take_back() must refuse; make_new() would put a fresh key beside the old half.
        if (holds_data(slot.block) || (!recorded_second.empty() && holds_data(recorded_second))) {
            take_back(slot, recorded);
        } else {
            make_new(slot, taken);
        }
        if (!slot.second_block.empty()) taken.push_back(slot.second_block);
        slot.key->generated_bytes = slot.made->bytes();
        slot.key->second_block = slot.second_block;
        // recorded_key() relies on this order in a later run: it looks for the second half in the
        // entry directly after the key.
        record.burned_keys.push_back({slot.block, purpose, slot.fingerprint});
        if (!slot.second_block.empty())
            record.burned_keys.push_back(
                {slot.second_block, multiblock_halves(purpose).second, ""});
        if (!slot.escrow_blob.empty()) record.escrow.push_back({slot.block, slot.escrow_blob});
    }
}

// A new key for empty blocks; a 512-bit one gets the next free key block for its second half,
// as burn-key would choose it.
void BoardKeys::make_new(Slot& slot, const std::vector<std::string>& taken) {
    if (slot.two_blocks) {
        const EfuseBlockBase* second =
            _get_next_key_block(efuses_, find_block(efuses_, slot.block), taken);
        // None free: the burn's own checks refuse the entry.
        if (second != nullptr) slot.second_block = second->name;
    }
    slot.made = GeneratedKey::generate(slot.size);
    slot.fingerprint = slot.made->fingerprint();
    // Sealed here, before the attempt's first record is written, so that the escrow copy is stored
    // ahead of the burn. Without escrow the blob stays empty and make() records none.
    if (slot.escrow) slot.escrow_blob = slot.escrow->seal(slot.made->bytes());
}

std::optional<BoardKeys::Recorded> BoardKeys::recorded_key(
    const Slot& slot, const std::vector<StoredRecord>& earlier) const {
    const std::string second_purpose =
        slot.two_blocks ? multiblock_halves(slot.key->purpose.value_or("")).second : "";
    // Walks from the end, so the last record naming the block wins: with fingerprints A and then B
    // recorded, B is returned. Entries without a fingerprint, such as second halves, do not match.
    for (auto it = earlier.rbegin(); it != earlier.rend(); ++it) {
        const std::vector<BurnedKey>& keys = it->record.burned_keys;
        const auto key = std::find_if(keys.begin(), keys.end(), [&](const BurnedKey& k) {
            return k.block == slot.block && !k.fingerprint.empty();
        });
        if (key == keys.end()) continue;
        Recorded found{key->fingerprint, "", ""};
        // The next entry is taken as the second half only if its purpose says so; otherwise it
        // belongs to another key, and second_block stays empty for take_back() to refuse.
        if (slot.two_blocks && key + 1 != keys.end() && (key + 1)->purpose == second_purpose)
            found.second_block = (key + 1)->block;
        for (const EscrowBlob& blob : it->record.escrow) {
            if (blob.block == slot.block) found.escrow_blob = blob.cms;
        }
        return found;
    }
    return std::nullopt;
}

bool BoardKeys::holds_data(const std::string& block) const {
    const EfuseFieldBase& field = efuses_[block];
    // A block that cannot be read counts as holding data, because it cannot be shown to be empty.
    return !field.is_readable() || field.read_bits.any();
}

// Finishes a cut burn with the key already on the chip. The checks throw before the slot is
// changed; it is filled in only once the bytes read back match the recorded fingerprint.
void BoardKeys::take_back(Slot& slot, const std::optional<Recorded>& recorded) {
    if (!recorded) {
        throw FatalError(slot.block +
                         " already holds data, and no record of this board names a key "
                         "for it: it is left as it is.");
    }
    const std::string& fingerprint = recorded->fingerprint;
    if (traits_->form != KeyBurnForm::key_purpose_blocks) {
        throw FatalError(slot.block +
                         " already holds data: on this chip a key whose burn was cut "
                         "is not finished. It is left as it is and nothing is burned.");
    }
    // Order matters: blocks[1] is the second half's block, both in the message below and for
    // slot.second_block.
    std::vector<std::string> blocks{slot.key->block};
    if (slot.two_blocks) {
        const std::string& second = recorded->second_block;
        if (second.empty()) {
            throw FatalError(slot.block +
                             " holds data, but the record of this board that names its 512-bit "
                             "key (fingerprint " +
                             fingerprint +
                             ") does not say which block took the key's second half: it is left "
                             "as it is and nothing is burned.");
        }
        // make() comes here for a 512-bit key only when at least one half holds data. If not both
        // do, exactly one does, so `held` and `empty` are well defined.
        const bool first_held = holds_data(slot.block);
        if (!first_held || !holds_data(second)) {
            // The key's bytes are kept nowhere: the missing half cannot be made again, and a new
            // key would not fit the half that is there.
            const std::string& held = first_held ? slot.block : second;
            const std::string& empty = first_held ? second : slot.block;
            throw FatalError(
                "Only one half of the 512-bit key recorded for this board (fingerprint " +
                fingerprint + ") reached the chip: " + held + ", which takes its " +
                (first_held ? "first" : "second") + " half, holds data; " + empty +
                ", which takes its " + (first_held ? "second" : "first") +
                " half, is empty. The key cannot be finished: its bytes are kept nowhere but "
                "on the chip" +
                (recorded->escrow_blob.empty()
                     ? std::string()
                     : " (and in the record's escrow copy, which only the certificate's custodian "
                       "can open)") +
                ", and a new key would not fit the half that is there. Both blocks are left as "
                "they are and nothing is burned.");
        }
        blocks.push_back(second);
    }
    std::optional<std::vector<std::uint8_t>> key =
        key_in_blocks(efuses_, *traits_, blocks, slot.key->purpose.value_or(""));
    // Failing to get a key and getting a different one end in the same refusal; bytes that were
    // read are wiped before the throw.
    if (!key || key_fingerprint(*key) != fingerprint) {
        if (key) wipe(*key);
        const bool two = blocks.size() == 2;
        const std::string names = slot.block + (two ? " and " + blocks[1] : "");
        throw FatalError(names + (two ? " hold" : " holds") +
                         " data that is not the key recorded for this board (fingerprint " +
                         fingerprint + "): " +
                         (two ? "they are left as they are"
                              : "it is left "
                                "as it is") +
                         " and nothing is burned.");
    }
    // A plain vector does not clear its memory when freed, so the bytes are wiped whether or not
    // holding() throws.
    try {
        slot.made = GeneratedKey::holding(*key);
    } catch (...) {
        wipe(*key);
        throw;
    }
    wipe(*key);
    slot.fingerprint = fingerprint;
    // The key is the same one, so its earlier sealed copy is carried into the new record instead
    // of being sealed again.
    slot.escrow_blob = recorded->escrow_blob;
    if (slot.two_blocks) slot.second_block = blocks[1];
}

// Matches first blocks only: asking for the block of a second half gives an empty string.
std::string BoardKeys::fingerprint(const std::string& block) const {
    for (const Slot& slot : slots_) {
        if (slot.block == block) return slot.fingerprint;
    }
    return "";
}

std::string BoardKeys::second_block(const std::string& block) const {
    for (const Slot& slot : slots_) {
        if (slot.block == block) return slot.second_block;
    }
    return "";
}

}  // namespace orvex::provision
