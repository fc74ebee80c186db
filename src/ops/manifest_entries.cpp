/*
 * Compares a manifest with what the chip holds and stages the difference. `add` makes one
 * ManifestEntry of each value, which ends up as already met, as refused, or with a `stage`
 * function to run later. stage_all runs those functions in the order of the entries and records
 * which fields each one touched. check_blocks then tests the pending bits of whole blocks and uses
 * those records to find the manifest line to blame, so it belongs after stage_all. A FatalError
 * from one entry is collected in problems_ with its line, so that one run reports the problems of
 * all entries.
 */
#include "ops/manifest_entries.h"

#include <algorithm>

#include "core/fatal_error.h"
#include "core/log.h"
#include "efuse/chip_commands/chip_commands_traits.h"
#include "efuse/chip_description.h"
#include "efuse/keys/key_commands_traits.h"
#include "efuse/model/check_arg_value.h"
#include "efuse/model/efuse_block_base.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/kova_efuses_base.h"
#include "ops/burn_efuse.h"
#include "ops/burn_key.h"
#include "ops/burn_key_forms.h"
#include "ops/burn_staging.h"
#include "ops/custom_mac.h"
#include "ops/key_blocks.h"
#include "ops/manifest_key_source.h"
#include "ops/manifest_values.h"
#include "ops/write_claims.h"

namespace orvex {
namespace {

// A refusal's text for a key entry: the bits a value "will be" are key bits, never shown.
std::string without_key_bits(std::string text) {
    // The match starts at the blank before the bracket, so "refused (value will be 0x1f) here"
    // becomes "refused here".
    const auto at = text.find(" (value will be ");
    if (at == std::string::npos) return text;
    const auto end = text.find(')', at);
    // Without a closing bracket everything from the match on is dropped, so that no key bits are
    // left in the text.
    return text.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
}

// A refusal's text on one line: each of its lines without the blanks around it, joined by blanks.
std::string trimmed(const std::string& text) {
    std::string out;
    std::size_t from = 0;
    // A position equal to the size stands for an empty last line and adds nothing. The last line
    // ends at the size of the text, which moves `from` past it and ends the loop. "a \n\n  b"
    // gives "a b".
    while (from <= text.size()) {
        const std::size_t end = std::min(text.find('\n', from), text.size());
        const std::string line = text.substr(from, end - from);
        const auto first = line.find_first_not_of(" \t");
        if (first != std::string::npos) {
            const auto last = line.find_last_not_of(" \t");
            out += (out.empty() ? "" : " ") + line.substr(first, last - first + 1);
        }
        from = end + 1;
    }
    return out;
}

// The copies are in the order of efuses.blocks. They serve as the "before" of touched_fields and
// as the state that check_blocks puts back.
std::vector<BitString> pending_bits(const KovaEfusesBase& efuses) {
    std::vector<BitString> pending;
    for (const auto& block : efuses.blocks) pending.push_back(block->write_bits);
    return pending;
}

// The fields whose pending bits grew from `before`, with the bits now pending in them.
std::vector<TouchedField> touched_fields(KovaEfusesBase& efuses,
                                         const std::vector<BitString>& before) {
    std::vector<TouchedField> touched;
    for (const auto& field : efuses) {
        // Calculated fields are passed over before `word` and `pos` are dereferenced below.
        if (field->is_field_calculated()) continue;
        const std::size_t id = static_cast<std::size_t>(field->block);
        // If nothing changed in the whole block, none of its fields can have grown, which spares
        // cutting out their bits.
        if (efuses.blocks[id]->write_bits == before[id]) continue;
        BitString now = field->get_bitstring(false);
        BitString was(now.size());
        // The field's old bits are cut from the copy of the block at 32 * word + pos: word 2, pos
        // 5 starts at bit 69. Comparing with the copy leaves out bits that earlier entries had
        // already made pending.
        was.overwrite(0, before[id].slice(static_cast<std::size_t>(32 * *field->word + *field->pos),
                                          now.size()));
        if (now != was) touched.push_back({field.get(), now});
    }
    return touched;
}

}  // namespace

// Without a purpose table, or for a purpose that is not in it, the answer is false.
bool is_multiblock(const KeyCommandsTraits& traits, const std::string& purpose) {
    const KeyPurpose* row = traits.purposes ? traits.purposes->find(purpose) : nullptr;
    return row != nullptr && row->kind == PurposeKind::virtual_;
}

EfuseFieldBase& key_field(KovaEfusesBase& efuses, const KeyCommandsTraits& traits,
                          const EfuseBlockBase& block, const std::string& purpose) {
    std::string name = block.name;
    if (traits.half_block != nullptr) {
        const HalfBlockKeys& halves = *traits.half_block;
        // On a chip with half-block keys the purpose alone picks the field and the block's name is
        // not used. Any purpose other than the two halves, an empty one included, picks the whole
        // block.
        name = std::string(purpose == halves.lower_purpose   ? halves.lower_field
                           : purpose == halves.upper_purpose ? halves.upper_field
                                                             : halves.whole_block_field);
    }
    return find_efuse(efuses, name);
}

bool holds(const EfuseFieldBase& field, const BitString& value) {
    // A protection register may have more bits set than were asked for: 0b0111 holds 0b0011. Any
    // other field has to match exactly.
    return field.protection_register ? field.read_bits.contains(value) : field.read_bits == value;
}

ManifestEntries::ManifestEntries(KovaEfusesBase& efuses) : efuses_(efuses) {}

void ManifestEntries::check_family(const Manifest& manifest) {
    const std::string chip_key(efuses_.chip.key);
    // A manifest that names no chip is accepted for every family. A mismatch is only recorded, so
    // the other checks can still run.
    if (!manifest.chip.empty() && manifest.chip != chip_key) {
        problems_.push_back({manifest.chip_line, "the manifest is for '" + manifest.chip +
                                                     "' chips, this chip is '" + chip_key + "'"});
    }
}

void ManifestEntries::add(const Manifest& manifest) {
    // The names of all keys are collected, even of those refused later, so that the automatic
    // choice of a second block keeps away from each block the manifest mentions.
    for (const auto& key : manifest.keys) {
        named_key_blocks_.push_back(key.block);
        if (!key.second_block.empty()) named_key_blocks_.push_back(key.second_block);
    }
    {
        KovaEfusesBase::StagingScope quiet(efuses_);  // the checks tell nothing
        for (const auto& value : manifest.fields) add_field(value);
        for (const auto& key : manifest.keys) add_key(key);
        if (manifest.custom_mac) add_custom_mac(*manifest.custom_mac);
    }
    // A clash takes two entries, so claims are compared once all of them are in entries_.
    check_claims();
}

ManifestEntry ManifestEntries::new_entry(const std::string& label, int line,
                                         const std::string& wanted) {
    ManifestEntry entry;
    entry.label = label;
    entry.line = line;
    entry.wanted = wanted;
    return entry;
}

// Clearing `stage` keeps stage_all from running the entry, and the text in `refusal` keeps
// check_claims from counting its claim.
void ManifestEntries::refused(ManifestEntry& entry, const std::string& text) {
    problems_.push_back({entry.line, text});
    entry.refusal = text;
    entry.stage = nullptr;
}

void ManifestEntries::add_field(const ManifestValue& value) {
    ManifestEntry entry = new_entry(value.name, value.line, value.value);
    try {
        EfuseFieldBase& field = find_efuse(efuses_, value.name);
        const std::string text = named_value(field, value.value);
        entry.field = &field;
        EfuseValue formatted;
        try {
            // Format and conversion are separate steps because the formatted value is used again
            // for the new-value check below, while the converted bits are compared with what the
            // field holds.
            formatted = field.check_format(EfuseValue(text));
            entry.value = field.convert_to_bitstring(formatted);
        } catch (const FatalError&) {
            CheckArgValue(efuses_, field.name)(text);  // its word comes first, as on the line
            // Reached when CheckArgValue accepts the text after all; the first error is then
            // passed on.
            throw;
        }
        entry.current = field.is_readable() ? manifest_value(field) : "(read-protected)";
        // The value of a read-protected field cannot be confirmed, so such an entry is never taken
        // as met here and goes through the check for new values.
        entry.unchanged = field.is_readable() && holds(field, entry.value);
        if (!entry.unchanged) {
            // The command line's rules for a new value, on the value formatted above.
            entry.checked = checked_new_value(field, field.name, formatted);
            // `checked` is copied into the function because `entry` is moved into entries_ before
            // it runs. The field is held by reference and belongs to the eFuse set.
            entry.stage = [this, &field, checked = entry.checked] {
                stage_efuse_values(efuses_, {{field.name, checked}});
            };
        }
    } catch (const FatalError& error) {
        refused(entry, value.name + ": " + trimmed(error.what()));
    }
    entries_.push_back(std::move(entry));
}

// Once the block and its target field are found, the cases are tried in a fixed order: a 512-bit
// key burned before, a request for the purpose alone, a read-protected key with the right purpose,
// and last a key to be staged. The first three touch no pending bits; they mark the entry as met
// or refuse it.
void ManifestEntries::add_key(const ManifestKey& key) {
    ManifestEntry entry = new_entry(key.label, key.line, "");
    entry.key = key;
    try {
        const KeyCommandsTraits* traits = efuses_.chip.key_commands;
        if (traits == nullptr) throw FatalError("this chip takes no keys");
        EfuseBlockBase& block = find_block(efuses_, key.block);
        entry.key_block = block.name;
        EfuseFieldBase* purpose_field =
            block.key_purpose_name ? &efuses_[*block.key_purpose_name] : nullptr;
        entry.purpose_field = purpose_field;
        const std::string now_purpose = purpose_field ? key_purpose_of(*purpose_field) : "";
        EfuseFieldBase& target = key_field(efuses_, *traits, block, key.purpose.value_or(""));
        // The claim is set before the tests below, so that two entries for one field are noticed
        // even when one of them is already met.
        entry.claims = entry.key_field = &target;
        const bool readable = target.is_readable();
        entry.current = (purpose_field ? "purpose " + now_purpose + ", " : "") +
                        (!readable                ? "read-protected"
                         : target.read_bits.any() ? "holds data"
                                                  : "empty");
        const bool needs_purpose = traits->form != KeyBurnForm::classic;
        if (needs_purpose && !key.purpose) throw FatalError("'purpose' is missing");
        entry.wanted =
            (key.purpose ? "purpose " + *key.purpose : std::string("key")) + key_source_text(key);
        // Without a purpose field there is nothing to disagree with. With one, a purpose missing
        // from the manifest compares as different, since an empty optional equals no text.
        const bool same_purpose = !purpose_field || now_purpose == key.purpose;
        // This must come before the general tests: after a burn of XTS_AES_256_KEY the block's
        // purpose reads XTS_AES_256_KEY_1, which would otherwise count as a different purpose.
        if (key.purpose && purpose_field && is_multiblock(*traits, *key.purpose) &&
            now_purpose == multiblock_halves(*key.purpose).first && key.second_block.empty()) {
            // A 512-bit key burned before: its halves are where its first burn put them (without
            // its second block, nothing here can tell which that is).
            entry.unchanged = true;
            entry.compared = false;
            entry.current += " (not compared)";
        } else if (!key.file && !key.public_key_file && !key.generate) {
            // Only the purpose is asked for: the key itself is already there.
            if (!same_purpose || (!purpose_field && readable && target.read_bits.none())) {
                // Where there is no purpose field, only a readable block without set bits proves
                // that the key is missing; a read-protected one is taken to hold it.
                throw FatalError("give 'file' or 'public_key_file': the block holds " +
                                 entry.current);
            }
            entry.unchanged = true;
        } else if (!readable && same_purpose) {
            // A read-protected key cannot be compared; its purpose matches.
            entry.unchanged = true;
            entry.compared = false;
            entry.current += " (not compared)";
        } else {
            // A readable key is staged even if the block may already hold it. stage_all finds out,
            // when staging it touches no field.
            entry.stage = key_staging(*traits, key);
        }
    } catch (const FatalError& error) {
        refused(entry, key.label + ": " + trimmed(error.what()));
    }
    entries_.push_back(std::move(entry));
}

// Returns the work to be done by stage_all. What can be checked without touching pending bits
// happens now, so that a failure refuses the entry while it is being added. The returned functions
// run after this call has ended: they hold copies of the key data and options, but only references
// to the eFuse set and `traits`, which must outlive them.
std::function<void()> ManifestEntries::key_staging(const KeyCommandsTraits& traits,
                                                   const ManifestKey& key) {
    // The key file is read now, so that a missing one is a problem of the check.
    const bool digest = key.public_key_file.has_value();
    const sign::KeyFile file = key_data(key);
    // The manifest says what to protect and the options say what to leave open, so both are
    // negated: `write_protect` true becomes no_write_protect false.
    const KeyBurnOptions protections{!key.write_protect, !key.read_protect};
    const bool no_wp = protections.no_write_protect;
    // The staging functions take lists, so one key becomes three lists of one element, with an
    // empty text for a missing purpose.
    const KeyEntries entries{{key.block}, {file}, {key.purpose.value_or("")}};
    const std::string block = key.block;
    const std::string second_block = key.second_block;
    KovaEfusesBase& efuses = efuses_;
    switch (traits.form) {
        case KeyBurnForm::key_purpose_blocks:
            if (digest) {
                return [&efuses, &traits, entries, protections] {
                    stage_key_digests(efuses, traits, entries, protections);
                };
            }
            return [this, &traits, entries, protections, second_block] {
                // A 512-bit key's second half must not go where another entry's key goes.
                KeyBurnOptions options = protections;
                // Asked for when the function runs, not when it is made, because only then do the
                // blocks taken by earlier entries have pending bits.
                options.taken_blocks = blocks_of_other_keys();
                options.second_block = second_block;
                stage_keys(efuses_, traits, entries, options);
            };
        case KeyBurnForm::half_block:
            if (digest) {
                return [&efuses, &traits, file, protections] {
                    stage_half_block_digest(efuses, traits, file, protections);
                };
            }
            return [&efuses, &traits, entries, protections] {
                stage_half_block_keys(efuses, traits, entries, protections);
            };
        case KeyBurnForm::classic: {
            if (digest) {
                return [&efuses, &traits, file, no_wp] {
                    stage_classic_digest(efuses, traits, file, no_wp, false);
                };
            }
            // One switch, --no-protect-key, leaves both protections off; only the names that
            // reverse a key read-protect it.
            const auto& reversed = traits.classic->reversed_names;
            const bool read_protecting =
                std::find(reversed.begin(), reversed.end(), block) != reversed.end();
            // With `write_protect` true and `read_protect` false the two flags are false and true,
            // and the entry is refused, because the single switch passed below cannot express
            // that.
            if (read_protecting && no_wp != protections.no_read_protect) {
                throw FatalError("a key under '" + block +
                                 "' gets both protections or neither: give 'write_protect' "
                                 "and 'read_protect' the same value");
            }
            return [&efuses, &traits, block, file, no_wp] {
                stage_classic_keys(efuses, traits, {block}, {file}, no_wp, false);
            };
        }
    }
    throw FatalError("this chip takes no keys");
}

// The key blocks the manifest names and those that entries staged before took.
std::vector<std::string> ManifestEntries::blocks_of_other_keys() const {
    // The names are as the manifest wrote them and may be aliases, which the search for a free
    // block also recognises. A name listed twice does no harm there.
    std::vector<std::string> blocks = named_key_blocks_;
    for (const auto& block : efuses_.blocks) {
        // Pending bits also reveal a second block that was chosen automatically and that no
        // manifest line names.
        if (block->key_purpose_name && block->write_bits.any()) blocks.push_back(block->name);
    }
    return blocks;
}

void ManifestEntries::add_custom_mac(const ManifestValue& value) {
    ManifestEntry entry = new_entry("custom_mac", value.line, value.value);
    try {
        // The address is converted first, so a malformed one is refused before anything is looked
        // up or claimed.
        const Bytes mac = _convert_mac_to_bytes(efuses_, value.value);
        const std::string shown = value_text(find_efuse(efuses_, "CUSTOM_MAC").get());
        // Only the part before the first blank is kept. If there is no blank, `find` returns npos
        // and the whole text stays.
        entry.current = shown.substr(0, shown.find(' '));
        entry.claims = &find_efuse(efuses_, "CUSTOM_MAC");
        const ChipCommandsTraits* chip_commands = efuses_.chip.chip_commands;
        const std::string used_flag(chip_commands ? chip_commands->custom_mac.used_flag : "");
        // No comparison is made beforehand; whether the chip already has this address shows in
        // stage_all, when no field is touched.
        entry.stage = [this, mac, used_flag] { stage_custom_mac(efuses_, mac, used_flag); };
    } catch (const FatalError& error) {
        refused(entry, "custom_mac: " + trimmed(error.what()));
    }
    entries_.push_back(std::move(entry));
}

// Two keys (or a key and the custom MAC) for the same bits: the second one is refused.
void ManifestEntries::check_claims() {
    std::vector<std::vector<WriteClaim>> requests;
    for (const ManifestEntry& entry : entries_) {
        // Every entry gets a list, even an empty one, because the indexes in a clash are used as
        // indexes into entries_.
        std::vector<WriteClaim>& claims = requests.emplace_back();
        if (entry.claims == nullptr || !entry.refusal.empty()) continue;
        if (std::optional<WriteClaim> claim = field_claim(*entry.claims)) {
            claims.push_back(std::move(*claim));
        }
    }
    for (const ClaimClash& clash : find_claim_clashes(requests)) {
        const ManifestEntry& a = entries_[clash.earlier];
        ManifestEntry& b = entries_[clash.later];
        // `b.claims` cannot be null here, since entries without a claim leave their list empty and
        // so cannot clash. The earlier entry keeps its place.
        refused(b, b.label + ": " + b.claims->name + " is written by '" + a.label + "' (line " +
                       std::to_string(a.line) + ")");
    }
}

void ManifestEntries::stage_all() {
    KovaEfusesBase::StagingScope quiet(efuses_);
    for (ManifestEntry& entry : entries_) {
        if (entry.unchanged || !entry.stage) continue;
        // Taken anew for each entry, so that the growth found afterwards belongs to this entry
        // alone.
        const std::vector<BitString> before = pending_bits(efuses_);
        try {
            // Each entry has its own guard, released only after its function has returned, so a
            // refusal in the middle of staging does not involve the entries staged before it.
            StagedDataGuard entry_guard(efuses_);
            entry.stage();
            entry_guard.release();
        } catch (const FatalError& error) {
            const std::string text = trimmed(error.what());
            // Of the entries, only keys and the custom MAC set `claims`. The refusal of a plain
            // field keeps its bits, which are no secret of a key.
            refused(entry, entry.label + ": " + (entry.claims ? without_key_bits(text) : text));
            continue;
        }
        entry.touched = touched_fields(efuses_, before);
        // An entry that adds no pending bits asks for nothing beyond what the chip holds or an
        // earlier entry has already staged, so it counts as unchanged.
        entry.unchanged = entry.touched.empty();
        note_second_block(entry);
    }
}

// A 512-bit key also fills a second key block: the table names it.
void ManifestEntries::note_second_block(ManifestEntry& entry) const {
    // Only add_key sets `key_block`, so plain fields and the custom MAC stop here.
    if (entry.key_block.empty()) return;
    for (const TouchedField& t : entry.touched) {
        const EfuseBlockBase& block = *efuses_.blocks.at(static_cast<std::size_t>(t.field->block));
        // A field named like its block carries the key data, so touched purpose and protection
        // fields do not count. If a key for block K0 also filled K3, the text gains ", second half
        // into K3".
        if (block.key_purpose_name && t.field->name == block.name &&
            block.name != entry.key_block) {
            entry.wanted += ", second half into " + block.name;
        }
    }
}

void ManifestEntries::check_blocks() {
    KovaEfusesBase::StagingScope quiet(efuses_);
    // The check works on the real pending bits, so they are copied first and put back at the end,
    // whatever check_wr_data did to them.
    const std::vector<BitString> pending = pending_bits(efuses_);
    for (const auto& block : efuses_.blocks) {
        if (block->write_bits.none()) continue;
        try {
            block->check_wr_data();
        } catch (const FatalError& error) {
            // The loop goes on after a failure, so each block that fails gets its own problem.
            problems_.push_back(
                {first_line_in(block->id), block->name + ": " + trimmed(error.what())});
        }
    }
    for (std::size_t i = 0; i < pending.size(); ++i) efuses_.blocks[i]->write_bits = pending[i];
}

// When several entries touched the block, the first in entry order is named. The result is 0 when
// none did, as with bits that were pending before the manifest was staged.
int ManifestEntries::first_line_in(int block_id) const {
    for (const ManifestEntry& entry : entries_) {
        for (const TouchedField& t : entry.touched) {
            if (t.field->block == block_id) return entry.line;
        }
    }
    return 0;
}

}  // namespace orvex
