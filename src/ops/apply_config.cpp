#include "ops/apply_config.h"

#include <algorithm>
#include <functional>

#include "core/fatal_error.h"
#include "core/log.h"
#include "efuse/chip_commands/chip_commands_traits.h"
#include "efuse/chip_description.h"
#include "efuse/keys/key_commands_traits.h"
#include "efuse/model/check_arg_value.h"
#include "efuse/model/efuse_block_base.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/kova_efuses_base.h"
#include "ops/apply_config_entries.h"
#include "ops/burn_efuse.h"
#include "ops/burn_key.h"
#include "ops/burn_key_forms.h"
#include "ops/burn_staging.h"
#include "ops/custom_mac.h"
#include "ops/key_blocks.h"
#include "ops/manifest_reader.h"
#include "ops/manifest_values.h"
#include "ops/write_claims.h"
#include "sign/key_file.h"

namespace orvex {
namespace {

using namespace manifest_entries;

class Applier {
  public:
    Applier(KovaEfusesBase& efuses, const ManifestApplyOptions& options,
            std::vector<ManifestProblem> problems)
        : efuses_(efuses),
          chip_key_(efuses_.chip.key),
          options_(options),
          problems_(std::move(problems)) {}

    ManifestApplyResult run(const Manifest& manifest) {
        if (!manifest.chip.empty() && manifest.chip != chip_key_) {
            problems_.push_back({manifest.chip_line, "the manifest is for '" + manifest.chip +
                                                         "' chips, this chip is '" + chip_key_ +
                                                         "'"});
        }
        // Names and values mean nothing on another family: stop at the form's problems.
        if (!problems_.empty()) refuse();
        for (const auto& key : manifest.keys) named_key_blocks_.push_back(key.block);
        {
            KovaEfusesBase::StagingScope quiet(efuses_);  // the checks tell nothing
            for (const auto& value : manifest.fields) add_field(value);
            for (const auto& key : manifest.keys) add_key(key);
            if (manifest.custom_mac) add_custom_mac(*manifest.custom_mac);
        }
        check_claims();

        StagedDataGuard guard(efuses_);
        stage_all();
        check_blocks();
        if (!problems_.empty()) refuse();
        show_table(entries_, options_.name);
        ManifestApplyResult result{ManifestApplyResult::Outcome::nothing_to_burn, planned()};
        if (std::all_of(entries_.begin(), entries_.end(),
                        [](const Entry& e) { return e.unchanged; })) {
            log::print_text("Nothing to burn: the chip already holds every entry of the manifest.");
            return result;
        }
        try {
            result.outcome = burn_staged(efuses_, guard) ? ManifestApplyResult::Outcome::burned
                                                         : ManifestApplyResult::Outcome::deferred;
        } catch (const BurnFailed& failure) {
            throw ManifestBurnFailed(failure, result, efuses_.failed_burn_account());
        }
        if (result.outcome == ManifestApplyResult::Outcome::burned) verify(entries_, options_.name);
        return result;
    }

  private:
    std::vector<PlannedEntry> planned() const {
        std::vector<PlannedEntry> planned;
        for (const Entry& e : entries_) {
            planned.push_back({e.label, e.line, e.current, e.wanted, e.unchanged});
        }
        return planned;
    }

    [[noreturn]] void refuse() {
        std::stable_sort(
            problems_.begin(), problems_.end(),
            [](const ManifestProblem& a, const ManifestProblem& b) { return a.line < b.line; });
        log::print_text("The manifest " + options_.name + " cannot be applied:");
        for (const auto& p : problems_) {
            log::print_text("  " + (p.line > 0 ? "line " + std::to_string(p.line) + ": " : "") +
                            p.text);
        }
        throw FatalError(std::to_string(problems_.size()) + " problem" +
                         (problems_.size() == 1 ? "" : "s") + " in the manifest " + options_.name +
                         "; nothing was burned.");
    }

    static Entry new_entry(const std::string& label, int line, const std::string& wanted) {
        Entry entry;
        entry.label = label;
        entry.line = line;
        entry.wanted = wanted;
        return entry;
    }

    void add_field(const ManifestValue& value) {
        Entry entry = new_entry(value.name, value.line, value.value);
        try {
            EfuseFieldBase& field = find_efuse(efuses_, value.name);
            const std::string text = named_value(field, value.value);
            entry.field = &field;
            EfuseValue formatted;
            try {
                formatted = field.check_format(EfuseValue(text));
                entry.value = field.convert_to_bitstring(formatted);
            } catch (const FatalError&) {
                CheckArgValue(efuses_, field.name)(text);  // its word comes first, as on the line
                throw;
            }
            entry.current = field.is_readable() ? manifest_value(field) : "(read-protected)";
            entry.unchanged = field.is_readable() && holds(field, entry.value);
            if (!entry.unchanged) {
                // The command line's rules for a new value, on the value formatted above.
                entry.checked = checked_new_value(field, field.name, formatted);
                entry.stage = [this, &field, checked = entry.checked] {
                    stage_efuse_values(efuses_, {{field.name, checked}});
                };
            }
        } catch (const FatalError& error) {
            problems_.push_back({value.line, value.name + ": " + trimmed(error.what())});
            return;
        }
        entries_.push_back(std::move(entry));
    }

    void add_key(const ManifestKey& key) {
        Entry entry = new_entry(key.label, key.line, "");
        try {
            const KeyCommandsTraits* traits = efuses_.chip.key_commands;
            if (traits == nullptr) throw FatalError("this chip takes no keys");
            EfuseBlockBase& block = find_block(efuses_, key.block);
            entry.key_block = block.name;
            EfuseFieldBase* purpose_field =
                block.key_purpose_name ? &efuses_[*block.key_purpose_name] : nullptr;
            const std::string now_purpose = purpose_field ? key_purpose_of(*purpose_field) : "";
            const EfuseFieldBase& target = key_field(*traits, block, key.purpose.value_or(""));
            entry.claims = &target;
            const bool readable = target.is_readable();
            entry.current = (purpose_field ? "purpose " + now_purpose + ", " : "") +
                            (!readable                ? "read-protected"
                             : target.read_bits.any() ? "holds data"
                                                      : "empty");
            const bool needs_purpose = traits->form != KeyBurnForm::classic;
            if (needs_purpose && !key.purpose) throw FatalError("'purpose' is missing");
            const Bytes* in_memory = key_in_memory(key);
            entry.wanted =
                (key.purpose ? "purpose " + *key.purpose : std::string("key")) +
                (key.file              ? ", key from " + key.file->filename().string()
                 : key.public_key_file ? ", digest of " + key.public_key_file->filename().string()
                 : in_memory           ? std::string(", key held in memory")
                                       : "");
            const bool same_purpose = !purpose_field || now_purpose == key.purpose;
            if (key.purpose && purpose_field && is_multiblock(*traits, *key.purpose) &&
                now_purpose == multiblock_halves(*key.purpose).first) {
                // A 512-bit key burned before: its halves are where its first burn put them.
                entry.unchanged = true;
                entry.current += " (not compared)";
            } else if (!key.file && !key.public_key_file && !in_memory) {
                // Only the purpose is asked for: the key itself is already there.
                if (!same_purpose || (!purpose_field && readable && target.read_bits.none())) {
                    throw FatalError("give 'file' or 'public_key_file': the block holds " +
                                     entry.current);
                }
                entry.unchanged = true;
            } else if (!readable && same_purpose) {
                // A read-protected key cannot be compared; its purpose matches.
                entry.unchanged = true;
                entry.current += " (not compared)";
            } else {
                entry.stage = key_staging(*traits, key);
            }
        } catch (const FatalError& error) {
            problems_.push_back({key.line, key.label + ": " + trimmed(error.what())});
            return;
        }
        entries_.push_back(std::move(entry));
    }

    // A purpose that burn-key spreads over two key blocks.
    static bool is_multiblock(const KeyCommandsTraits& traits, const std::string& purpose) {
        const KeyPurpose* row = traits.purposes ? traits.purposes->find(purpose) : nullptr;
        return row != nullptr && row->kind == PurposeKind::virtual_;
    }

    // The field a key of this purpose goes into: a half of the block on a chip that splits it,
    // else the field named like the block.
    const EfuseFieldBase& key_field(const KeyCommandsTraits& traits, const EfuseBlockBase& block,
                                    const std::string& purpose) {
        std::string name = block.name;
        if (traits.half_block != nullptr) {
            const HalfBlockKeys& halves = *traits.half_block;
            name = std::string(purpose == halves.lower_purpose   ? halves.lower_field
                               : purpose == halves.upper_purpose ? halves.upper_field
                                                                 : halves.whole_block_field);
        }
        return find_efuse(efuses_, name);
    }

    // Key bytes the caller holds in memory for an entry that names no file.
    const Bytes* key_in_memory(const ManifestKey& key) const {
        if (key.file || key.public_key_file) return nullptr;
        const auto it = options_.key_bytes.find(key.label);
        return it == options_.key_bytes.end() ? nullptr : &it->second;
    }

    std::function<void()> key_staging(const KeyCommandsTraits& traits, const ManifestKey& key) {
        // The key file is read now, so that a missing one is a problem of the check.
        const bool digest = key.public_key_file.has_value();
        const Bytes* in_memory = key_in_memory(key);
        const sign::KeyFile file =
            in_memory != nullptr
                ? sign::KeyFile{key.label, *in_memory}
                : sign::read_key_file((digest ? *key.public_key_file : *key.file).string());
        const KeyBurnOptions protections{!key.write_protect, !key.read_protect};
        const bool no_wp = protections.no_write_protect;
        const bool no_rp = protections.no_read_protect;
        const KeyEntries entries{{key.block}, {file}, {key.purpose.value_or("")}};
        const std::string block = key.block;
        KovaEfusesBase& efuses = efuses_;
        switch (traits.form) {
            case KeyBurnForm::key_purpose_blocks:
                if (digest) {
                    return [&efuses, &traits, entries, protections] {
                        stage_key_digests(efuses, traits, entries, protections);
                    };
                }
                return [this, &traits, entries, protections] {
                    // A 512-bit key's second half must not go where another entry's key goes.
                    KeyBurnOptions options = protections;
                    options.taken_blocks = blocks_of_other_keys();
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
                if (read_protecting && no_wp != no_rp) {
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
    std::vector<std::string> blocks_of_other_keys() const {
        std::vector<std::string> blocks = named_key_blocks_;
        for (const auto& block : efuses_.blocks) {
            if (block->key_purpose_name && block->write_bits.any()) blocks.push_back(block->name);
        }
        return blocks;
    }

    void add_custom_mac(const ManifestValue& value) {
        Entry entry = new_entry("custom_mac", value.line, value.value);
        try {
            const Bytes mac = _convert_mac_to_bytes(efuses_, value.value);
            const std::string shown = value_text(find_efuse(efuses_, "CUSTOM_MAC").get());
            entry.current = shown.substr(0, shown.find(' '));
            entry.claims = &find_efuse(efuses_, "CUSTOM_MAC");
            const ChipCommandsTraits* chip_commands = efuses_.chip.chip_commands;
            const std::string used_flag(chip_commands ? chip_commands->custom_mac.used_flag : "");
            entry.stage = [this, mac, used_flag] { stage_custom_mac(efuses_, mac, used_flag); };
        } catch (const FatalError& error) {
            problems_.push_back({value.line, "custom_mac: " + trimmed(error.what())});
            return;
        }
        entries_.push_back(std::move(entry));
    }

    // Two keys (or a key and the custom MAC) for the same bits: the second one is refused.
    void check_claims() {
        std::vector<std::vector<WriteClaim>> requests;
        for (const Entry& entry : entries_) {
            std::vector<WriteClaim>& claims = requests.emplace_back();
            if (entry.claims == nullptr) continue;
            if (std::optional<WriteClaim> claim = field_claim(*entry.claims)) {
                claims.push_back(std::move(*claim));
            }
        }
        for (const ClaimClash& clash : find_claim_clashes(requests)) {
            const Entry& a = entries_[clash.earlier];
            Entry& b = entries_[clash.later];
            problems_.push_back({b.line, b.label + ": " + b.claims->name + " is written by '" +
                                             a.label + "' (line " + std::to_string(a.line) + ")"});
            b.stage = nullptr;
        }
    }

    // Stages every entry that changes something, in manifest order, each through its command's
    // staging; a refusal is a problem of that entry and leaves the pending data as it was before.
    void stage_all() {
        KovaEfusesBase::StagingScope quiet(efuses_);
        for (Entry& entry : entries_) {
            if (entry.unchanged || !entry.stage) continue;
            const std::vector<BitString> before = pending_bits(efuses_);
            try {
                StagedDataGuard entry_guard(efuses_);
                entry.stage();
                entry_guard.release();
            } catch (const FatalError& error) {
                const std::string text = trimmed(error.what());
                problems_.push_back(
                    {entry.line,
                     entry.label + ": " + (entry.claims ? without_key_bits(text) : text)});
                continue;
            }
            entry.touched = touched_fields(efuses_, before);
            entry.unchanged = entry.touched.empty();
            note_second_block(entry);
        }
    }

    // A 512-bit key also fills a second key block: the table names it.
    void note_second_block(Entry& entry) const {
        if (entry.key_block.empty()) return;
        for (const Touched& t : entry.touched) {
            const EfuseBlockBase& block =
                *efuses_.blocks.at(static_cast<std::size_t>(t.field->block));
            if (block.key_purpose_name && t.field->name == block.name &&
                block.name != entry.key_block) {
                entry.wanted += ", second half into " + block.name;
            }
        }
    }

    // The checks the burn cycle makes on each block's pending data (coding scheme, protections),
    // made now on a copy so that their refusals are problems of the check.
    void check_blocks() {
        KovaEfusesBase::StagingScope quiet(efuses_);
        const std::vector<BitString> pending = pending_bits(efuses_);
        for (const auto& block : efuses_.blocks) {
            if (block->write_bits.none()) continue;
            try {
                block->check_wr_data();
            } catch (const FatalError& error) {
                problems_.push_back(
                    {first_line_in(block->id), block->name + ": " + trimmed(error.what())});
            }
        }
        for (std::size_t i = 0; i < pending.size(); ++i) efuses_.blocks[i]->write_bits = pending[i];
    }

    int first_line_in(int block_id) const {
        for (const Entry& entry : entries_) {
            for (const Touched& t : entry.touched) {
                if (t.field->block == block_id) return entry.line;
            }
        }
        return 0;
    }

    KovaEfusesBase& efuses_;
    std::string chip_key_;
    const ManifestApplyOptions& options_;
    std::vector<ManifestProblem> problems_;
    std::vector<Entry> entries_;
    std::vector<std::string> named_key_blocks_;
};

}  // namespace

ManifestApplyResult apply_manifest(KovaEfusesBase& efuses, const Manifest& manifest,
                                   const ManifestApplyOptions& options) {
    return Applier(efuses, options, {}).run(manifest);
}

void apply_config(KovaEfusesBase& efuses, const std::filesystem::path& path) {
    std::vector<ManifestProblem> problems;
    const Manifest manifest = read_manifest(path, problems);
    const ManifestApplyOptions options{manifest_name(path)};
    Applier(efuses, options, std::move(problems)).run(manifest);
}

}  // namespace orvex
