#include "ops/verify_config.h"

#include <algorithm>
#include <cctype>

#include "core/fatal_error.h"
#include "core/log.h"
#include "efuse/chip_description.h"
#include "efuse/fields/efuse_key_purpose_field.h"
#include "efuse/keys/key_commands_traits.h"
#include "efuse/model/efuse_block_base.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/kova_efuses_base.h"
#include "ops/base_commands.h"
#include "ops/burn_staging.h"
#include "ops/key_blocks.h"
#include "ops/manifest_entries.h"
#include "ops/manifest_key_source.h"
#include "orvex/errors.h"

namespace orvex {
namespace {

using Result = VerifyRow::Result;

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

void differs(VerifyRow& row, const std::string& why) {
    row.result = Result::differs;
    row.note += (row.note.empty() ? "" : "; ") + why;
}

VerifyRow row_of(const ManifestEntry& entry) {
    return {.entry = entry.label,
            .line = entry.line,
            .source = "manifest",
            .board = entry.current,
            .expected = entry.wanted};
}

// A field entry: the board holds the value, or bits to add of a protection register.
VerifyRow field_row(const ManifestEntry& entry) {
    VerifyRow row = row_of(entry);
    if (!entry.field->is_readable()) {
        row.result = Result::not_checked;
        row.note = "read-protected";
    } else if (!holds(*entry.field, entry.value)) {
        differs(row, entry.field->protection_register ? "bits missing" : "another value");
    }
    return row;
}

// The bits staging would still add, named: what the board lacks for the entry.
void note_missing(VerifyRow& row, const ManifestEntry& entry, bool skip_protections) {
    for (const TouchedField& t : entry.touched) {
        if (t.field == entry.purpose_field) continue;  // named by the purpose check
        if (t.field->protection_register) {
            if (!skip_protections) differs(row, "protection bits missing in " + t.field->name);
        } else if (t.field == entry.key_field) {
            differs(row, t.field->read_bits.any() ? "holds another key" : "holds no key");
        } else {
            differs(row, t.field->name + " is not set");
        }
    }
}

// A key entry: its purpose, the protections the manifest asks for and, where the block can be
// read and the manifest names the key, the key itself.
VerifyRow key_row(BaseCommands& commands, const ManifestEntry& entry) {
    VerifyRow row = row_of(entry);
    const ManifestKey& key = *entry.key;
    const std::string purpose = key.purpose.value_or("");
    if (entry.purpose_field != nullptr && key.purpose) {
        const std::string now = key_purpose_of(*entry.purpose_field);
        const KeyCommandsTraits* traits = commands.key_commands;
        const bool split = traits != nullptr && is_multiblock(*traits, purpose);
        if (now != (split ? multiblock_halves(purpose).first : purpose)) {
            differs(row, "purpose " + now + ", not " + purpose);
        }
        if (entry.purpose_field->is_writeable()) {
            differs(row, entry.purpose_field->name + " is not write-protected");
        }
    }
    if (entry.key_field != nullptr) {
        const EfuseFieldBase& field = *entry.key_field;
        if (key.write_protect && field.is_writeable()) differs(row, "not write-protected");
        if (!key.write_protect && !field.is_writeable()) {
            differs(row, "write-protected, the manifest leaves it writeable");
        }
        const bool read_protected =
            key.read_protect && key_placement(commands, entry.label, purpose).read_protected;
        if (read_protected && field.is_readable()) differs(row, "not read-protected");
        if (!key.read_protect && !field.is_readable()) {
            differs(row, "read-protected, the manifest leaves it readable");
        }
    }
    const bool explained = row.result == Result::differs;
    const std::string no_bytes = missing_generated_key(key);
    if (!no_bytes.empty() && entry.refusal.ends_with(no_bytes)) {
        // A key made for each board is not here to compare; the board's record has its
        // fingerprint.
        if (!explained) row.note = "a generated key: compared by its fingerprint with --records";
        return row;
    }
    if (!entry.refusal.empty()) {
        // A refusal the differences above do not explain (a key file that cannot be read) is
        // itself a reason the board cannot be said to match.
        if (!explained) differs(row, entry.refusal.substr(entry.refusal.find(": ") + 2));
        return row;
    }
    note_missing(row, entry, true);
    if (row.result == Result::matches && !entry.compared) {
        row.note = entry.key_field && !entry.key_field->is_readable()
                       ? "read-protected: the key itself is not compared"
                       : "the key itself is not compared";
    }
    return row;
}

// The custom MAC: the address, and whatever burn-custom-mac adds beside it (version, CRC, flag).
VerifyRow mac_row(const ManifestEntry& entry) {
    VerifyRow row = row_of(entry);
    if (lower(entry.current) != lower(entry.wanted)) {
        differs(row, "another address");
        return row;
    }
    if (!entry.refusal.empty()) {
        differs(row, entry.refusal.substr(entry.refusal.find(": ") + 2));
        return row;
    }
    note_missing(row, entry, false);
    return row;
}

[[noreturn]] void refuse(const std::string& manifest, std::vector<ManifestProblem> problems) {
    std::stable_sort(
        problems.begin(), problems.end(),
        [](const ManifestProblem& a, const ManifestProblem& b) { return a.line < b.line; });
    log::print_text("The manifest " + manifest + " cannot be checked:");
    for (const auto& p : problems) {
        log::print_text("  " + (p.line > 0 ? "line " + std::to_string(p.line) + ": " : "") +
                        p.text);
    }
    throw FatalError(std::to_string(problems.size()) + " problem" +
                     (problems.size() == 1 ? "" : "s") + " in the manifest " + manifest + ".");
}

}  // namespace

const char* VerifyRow::result_text(Result result) {
    switch (result) {
        case Result::matches:
            return "matches";
        case Result::differs:
            return "differs";
        case Result::not_checked:
            return "not checked";
    }
    return "";
}

std::size_t VerifyReport::differences() const {
    return static_cast<std::size_t>(std::count_if(
        rows.begin(), rows.end(), [](const VerifyRow& r) { return r.result == Result::differs; }));
}

KeyPlacement key_placement(BaseCommands& commands, const std::string& label,
                           const std::string& purpose) {
    const KeyCommandsTraits* traits = commands.key_commands;
    if (traits == nullptr) return {};
    KovaEfusesBase& efuses = commands.efuse_set("verify_config");
    switch (traits->form) {
        case KeyBurnForm::key_purpose_blocks: {
            const std::optional<int> id = efuses.get_index_block_by_name(label);
            if (!id) return {};
            const auto& block = *efuses.blocks.at(static_cast<std::size_t>(*id));
            if (!block.key_purpose_name) return {};
            const auto* field =
                dynamic_cast<const EfuseKeyPurposeField*>(&efuses[*block.key_purpose_name]);
            if (field == nullptr) return {};
            return {field->need_rd_protect(purpose), field->need_reverse(purpose)};
        }
        case KeyBurnForm::half_block: {
            const bool aes = purpose.starts_with("XTS_AES_");
            return {aes, aes};
        }
        case KeyBurnForm::classic: {
            const auto& names = traits->classic->reversed_names;
            const bool reversed = std::find(names.begin(), names.end(), label) != names.end();
            return {reversed, reversed};
        }
    }
    return {};
}

Bytes key_as_given(EfuseFieldBase& key_field, const KeyPlacement& placement) {
    Bytes bytes = key_field.read_bits.bytes_address();
    if (placement.reversed) std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

Manifest read_manifest_to_verify(const std::filesystem::path& path) {
    std::vector<ManifestProblem> problems;
    Manifest manifest = read_manifest(path, problems);
    if (!problems.empty()) refuse(manifest_name(path), problems);
    return manifest;
}

VerifyReport verify_manifest(BaseCommands& commands, const Manifest& manifest,
                             const std::filesystem::path& path) {
    KovaEfusesBase& efuses = commands.efuse_set("verify_config");
    VerifyReport report{.manifest = manifest_name(path), .chip = std::string(efuses.chip.key)};
    ManifestEntries checked(efuses);
    checked.check_family(manifest);
    if (!checked.problems().empty()) refuse(report.manifest, checked.problems());
    checked.add(manifest);
    // What a form check refused (an unknown field, a value the field does not take) is a fault
    // of the manifest, not of the board.
    std::vector<ManifestProblem> faults;
    for (const ManifestEntry& entry : checked.entries()) {
        if (!entry.refusal.empty() && !entry.key) faults.push_back({entry.line, entry.refusal});
    }
    if (!faults.empty()) refuse(report.manifest, faults);
    {
        // Staged only to learn what a burn would still add; the guard takes it all back.
        StagedDataGuard guard(efuses);
        checked.stage_all();
    }
    for (const ManifestEntry& entry : checked.entries()) {
        if (entry.field != nullptr) {
            report.rows.push_back(field_row(entry));
        } else if (entry.key) {
            report.rows.push_back(key_row(commands, entry));
        } else {
            report.rows.push_back(mac_row(entry));
        }
    }
    return report;
}

}  // namespace orvex
