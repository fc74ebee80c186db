#include "ops/apply_config.h"

#include <algorithm>
#include <functional>
#include <sstream>

#include "core/fatal_error.h"
#include "core/log.h"
#include "efuse/chip_description.h"
#include "efuse/keys/key_commands_traits.h"
#include "efuse/model/check_arg_value.h"
#include "efuse/model/efuse_block_base.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/kova_efuses_base.h"
#include "ops/base_commands.h"
#include "ops/burn_block_data.h"
#include "ops/burn_key.h"
#include "ops/burn_staging.h"
#include "ops/key_blocks.h"
#include "ops/manifest_key_source.h"
#include "ops/manifest_reader.h"
#include "ops/manifest_values.h"
#include "ops/write_claims.h"

namespace orvex {
namespace {

// Bits one entry adds to a field.
struct Touched {
    EfuseFieldBase* field;
    BitString bits;
};

// One entry of the manifest on its way to the chip.
struct Entry {
    std::string label;
    int line = 0;
    std::string current;  // as the table shows it
    std::string wanted;
    std::function<void()> stage;      // the single command's staging, in batch mode
    EfuseFieldBase* field = nullptr;  // a field entry: its field and value
    BitString value;
    std::vector<Touched> touched;
    bool unchanged = false;
    std::string key_block;  // a key entry: the block it names
    // The field a key or the custom MAC goes into: two entries must not share its bits.
    const EfuseFieldBase* claims = nullptr;
};

// A refusal's text for a key entry: the bits a value "will be" are key bits, never shown.
std::string without_key_bits(std::string text) {
    const auto at = text.find(" (value will be ");
    if (at == std::string::npos) return text;
    const auto end = text.find(')', at);
    return text.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
}

// While alive, the single commands only stage (batch mode) and what they print is kept aside.
class QuietStaging {
  public:
    explicit QuietStaging(KovaEfusesBase& efuses) : efuses_(efuses), out_(&log::output()) {
        ++efuses_.batch_mode_cnt;
        log::set_output(&kept_);
    }
    ~QuietStaging() {
        --efuses_.batch_mode_cnt;
        log::set_output(out_);
    }
    QuietStaging(const QuietStaging&) = delete;
    QuietStaging& operator=(const QuietStaging&) = delete;

  private:
    KovaEfusesBase& efuses_;
    std::ostream* out_;
    std::ostringstream kept_;
};

// A refusal's text on one line: each of its lines without the blanks around it, joined by blanks.
std::string trimmed(const std::string& text) {
    std::string out;
    std::size_t from = 0;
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

// Protection registers take the bits to add; every other field states its whole value.
bool holds(const EfuseFieldBase& field, const BitString& value) {
    return field.protection_register ? field.read_bits.contains(value) : field.read_bits == value;
}

std::vector<BitString> pending_bits(const KovaEfusesBase& efuses) {
    std::vector<BitString> pending;
    for (const auto& block : efuses.blocks) pending.push_back(block->write_bits);
    return pending;
}

// The fields whose pending bits grew from `before`, with the bits now pending in them.
std::vector<Touched> touched_fields(KovaEfusesBase& efuses, const std::vector<BitString>& before) {
    std::vector<Touched> touched;
    for (const auto& field : efuses) {
        if (field->is_field_calculated()) continue;
        const std::size_t id = static_cast<std::size_t>(field->block);
        if (efuses.blocks[id]->write_bits == before[id]) continue;
        BitString now = field->get_bitstring(false);
        BitString was(now.size());
        was.overwrite(0, before[id].slice(static_cast<std::size_t>(32 * *field->word + *field->pos),
                                          now.size()));
        if (now != was) touched.push_back({field.get(), now});
    }
    return touched;
}

class Applier {
  public:
    Applier(BaseCommands& commands, std::filesystem::path path)
        : commands_(commands),
          efuses_(commands.efuse_set("apply_config")),
          chip_key_(efuses_.chip.key),
          path_(std::move(path)) {}

    void run() {
        const Manifest manifest = read_manifest(path_, problems_);
        if (!manifest.chip.empty() && manifest.chip != chip_key_) {
            problems_.push_back({manifest.chip_line, "the manifest is for '" + manifest.chip +
                                                         "' chips, this chip is '" + chip_key_ +
                                                         "'"});
        }
        // Names and values mean nothing on another family: stop at the form's problems.
        if (!problems_.empty()) refuse();
        for (const auto& key : manifest.keys) named_key_blocks_.push_back(key.block);
        {
            QuietStaging quiet(efuses_);  // the checks' own lines; their refusals are problems
            for (const auto& value : manifest.fields) add_field(value);
            for (const auto& key : manifest.keys) add_key(key);
            if (manifest.custom_mac) add_custom_mac(*manifest.custom_mac);
        }
        check_claims();

        StagedDataGuard guard(efuses_);
        stage_all();
        check_blocks();
        if (!problems_.empty()) refuse();
        show_table();
        if (std::all_of(entries_.begin(), entries_.end(),
                        [](const Entry& e) { return e.unchanged; })) {
            log::print_text("Nothing to burn: the chip already holds every entry of the manifest.");
            return;
        }
        if (!burn_staged(efuses_, guard)) return;
        verify();
    }

  private:
    [[noreturn]] void refuse() {
        std::stable_sort(
            problems_.begin(), problems_.end(),
            [](const ManifestProblem& a, const ManifestProblem& b) { return a.line < b.line; });
        log::print_text("The manifest " + manifest_name(path_) + " cannot be applied:");
        for (const auto& p : problems_) {
            log::print_text("  " + (p.line > 0 ? "line " + std::to_string(p.line) + ": " : "") +
                            p.text);
        }
        throw FatalError(std::to_string(problems_.size()) + " problem" +
                         (problems_.size() == 1 ? "" : "s") + " in the manifest " +
                         manifest_name(path_) + "; nothing was burned.");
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
            try {
                entry.value = field.convert_to_bitstring(field.check_format(EfuseValue(text)));
            } catch (const FatalError&) {
                CheckArgValue(efuses_, field.name)(text);  // its word comes first, as on the line
                throw;
            }
            entry.current = field.is_readable() ? manifest_value(field) : "(read-protected)";
            entry.stage = [this, &field, text] {
                commands_.burn_efuse({{field.name, CheckArgValue(efuses_, field.name)(text)}});
            };
            entry.unchanged = field.is_readable() && holds(field, entry.value);
        } catch (const FatalError& error) {
            problems_.push_back({value.line, value.name + ": " + trimmed(error.what())});
            return;
        }
        entries_.push_back(std::move(entry));
    }

    void add_key(const ManifestKey& key) {
        Entry entry = new_entry(key.label, key.line, "");
        try {
            const KeyCommandsTraits* traits = commands_.key_commands;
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
            check_generated_key_given(key);
            entry.wanted = (key.purpose ? "purpose " + *key.purpose : std::string("key")) +
                           key_source_text(key);
            const bool same_purpose = !purpose_field || now_purpose == key.purpose;
            if (key.purpose && purpose_field && is_multiblock(*traits, *key.purpose) &&
                now_purpose == multiblock_halves(*key.purpose).first) {
                // A 512-bit key burned before: its halves are where its first burn put them.
                entry.unchanged = true;
                entry.current += " (not compared)";
            } else if (!key.file && !key.public_key_file && !key.generate) {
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

    std::function<void()> key_staging(const KeyCommandsTraits& traits, const ManifestKey& key) {
        // The key file is read now, so that a missing one is a problem of the check.
        const bool digest = key.public_key_file.has_value();
        const sign::KeyFile file = key_data(key);
        const bool no_wp = !key.write_protect;
        const bool no_rp = !key.read_protect;
        const std::string purpose = key.purpose.value_or("");
        const std::string block = key.block;
        BaseCommands& c = commands_;
        switch (traits.form) {
            case KeyBurnForm::key_purpose_blocks:
                if (digest) {
                    return [&c, block, file, purpose, no_wp, no_rp] {
                        c.burn_key_digest({block}, {file}, {purpose}, no_wp, no_rp);
                    };
                }
                return [this, &traits, block, file, purpose, no_wp, no_rp] {
                    // A 512-bit key's second half must not go where another entry's key goes.
                    const KeyBurnOptions options{no_wp, no_rp, false, blocks_of_other_keys()};
                    ::orvex::burn_key(efuses_, traits, KeyEntries{{block}, {file}, {purpose}},
                                      options);
                };
            case KeyBurnForm::half_block:
                if (digest)
                    return [&c, file, no_wp, no_rp] { c.burn_key_digest(file, no_wp, no_rp); };
                return [&c, block, file, purpose, no_wp, no_rp] {
                    c.burn_key({block}, {file}, {purpose}, no_wp, no_rp);
                };
            case KeyBurnForm::classic: {
                if (digest) return [&c, file, no_wp] { c.burn_key_digest(file, no_wp); };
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
                return [&c, block, file, no_wp] { c.burn_key({block}, {file}, no_wp); };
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
            entry.stage = [this, mac] { commands_.burn_custom_mac(mac); };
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

    // Stages every entry that changes something, in manifest order, each through its command;
    // a refusal is a problem of that entry and leaves the pending data as it was before it.
    void stage_all() {
        QuietStaging quiet(efuses_);
        for (Entry& entry : entries_) {
            if (entry.unchanged || !entry.stage) continue;
            const std::vector<BitString> before = pending_bits(efuses_);
            try {
                entry.stage();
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
        QuietStaging quiet(efuses_);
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

    void show_table() {
        std::size_t label_width = 5, current_width = 13;
        for (const Entry& e : entries_) {
            label_width = std::max(label_width, e.label.size());
            current_width = std::max(current_width, e.current.size());
        }
        auto pad = [](const std::string& text, std::size_t width) {
            return text + std::string(width - std::min(width, text.size()), ' ');
        };
        std::size_t changes = 0;
        for (const Entry& e : entries_) changes += e.unchanged ? 0 : 1;
        log::print_text("Manifest " + manifest_name(path_) + ": " + std::to_string(changes) +
                        " to burn, " + std::to_string(entries_.size() - changes) + " unchanged.");
        log::print_text("  " + pad("Entry", label_width) + "  " +
                        pad("Current value", current_width) + "  New value");
        for (const Entry& e : entries_) {
            log::print_text("  " + pad(e.label, label_width) + "  " +
                            pad(e.current, current_width) + "  " + e.wanted +
                            (e.unchanged ? "  (unchanged)" : ""));
        }
    }

    // Every entry against what the chip reads after the burn.
    void verify() {
        log::print_text("Checking the chip against the manifest...");
        std::vector<std::string> mismatches;
        for (const Entry& e : entries_) {
            if (e.field != nullptr && e.field->is_readable() && !holds(*e.field, e.value)) {
                mismatches.push_back("line " + std::to_string(e.line) + ": " + e.label + " reads " +
                                     e.field->read_bits.text() + ", the manifest asks for " +
                                     e.value.text());
                continue;
            }
            for (const Touched& t : e.touched) {
                if (!t.field->is_readable()) continue;
                if ((t.field->read_bits & t.bits) != t.bits) {
                    mismatches.push_back("line " + std::to_string(e.line) + ": " + e.label + ": " +
                                         t.field->name + " reads " + t.field->read_bits.text() +
                                         ", expected at least " + t.bits.text());
                }
            }
        }
        if (!mismatches.empty()) {
            for (const auto& m : mismatches) log::print_text("  " + m);
            throw FatalError("The chip does not match the manifest " + manifest_name(path_) + ".");
        }
        log::print_text("The chip matches the manifest.");
        log::print_text("Successful.");
    }

    BaseCommands& commands_;
    KovaEfusesBase& efuses_;
    std::string chip_key_;
    std::filesystem::path path_;
    std::vector<ManifestProblem> problems_;
    std::vector<Entry> entries_;
    std::vector<std::string> named_key_blocks_;
};

}  // namespace

void apply_config(BaseCommands& commands, const std::filesystem::path& manifest) {
    Applier(commands, manifest).run();
}

}  // namespace orvex
