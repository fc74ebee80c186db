#include "ops/export_config.h"

#include <fstream>
#include <vector>

#include "core/fatal_error.h"
#include "core/log.h"
#include "core/output_file.h"
#include "efuse/chip_description.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/kova_efuses_base.h"
#include "ops/manifest_layout.h"
#include "ops/manifest_values.h"

namespace orvex {
namespace {

// A YAML text in double quotes: only the quote and the backslash need escaping.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// A value that YAML would read as something other than the text it is is written quoted.
std::string yaml_scalar(const std::string& text) {
    // Empty text and any character outside the set below force quotes: "0x1F" stays plain, while
    // "a: b" is quoted for its colon and space.
    bool plain = !text.empty();
    for (char c : text) {
        const bool word_char = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                               (c >= 'A' && c <= 'Z') || c == '_' || c == '-' || c == '.';
        plain = plain && word_char;
    }
    // These spellings pass the character test, but YAML would read them as a null value instead of
    // text.
    const bool null_word = text == "null" || text == "Null" || text == "NULL";
    return plain && !null_word ? text : quoted(text);
}

// Descriptions end up behind a "#", and a line break would end that comment and turn the rest into
// manifest content.
std::string one_line(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return text;
}

// Comment lines of names, wrapped so that no line grows past about 100 characters.
void name_comment(std::vector<std::string>& lines, const std::string& indent,
                  const std::string& heading, const std::vector<std::string>& names) {
    std::string line = indent + "# " + heading;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string item = names[i] + (i + 1 < names.size() ? "," : "");
        // The 1 stands for the space before the item. A line of 90 characters takes an item of 9,
        // which makes 100, but wraps before one of 10. Names are not split, so a very long one can
        // still pass the limit.
        if (line.size() + item.size() + 1 > 100) {
            lines.push_back(line);
            line = indent + "#  ";
        }
        line += " " + item;
    }
    lines.push_back(line);
}

// The fields each protection register covers, for the comment above it.
std::vector<std::string> protected_names(const KovaEfusesBase& efuses, bool write) {
    std::vector<std::string> names;
    for (const auto& field : efuses) {
        // Calculated fields are left out of the list.
        if (field->is_field_calculated()) continue;
        if (write ? !field->is_writeable() : !field->is_readable()) names.push_back(field->name);
    }
    return names;
}

void field_lines(KovaEfusesBase& efuses, const ManifestLayout& layout, bool all,
                 std::vector<std::string>& lines, std::vector<std::string>& unreadable) {
    std::vector<std::string> entries;
    for (const auto& owned : efuses) {
        EfuseFieldBase& field = *owned;
        if (!layout.is_manifest_field(field)) continue;
        if (!field.is_readable()) {
            unreadable.push_back(field.name);
            continue;
        }
        if (!all && field.read_bits.none()) continue;
        if (!field.description.empty()) entries.push_back("  # " + one_line(field.description));
        // Protection registers come with the fields they protect.
        if (field.protection_register && field.read_bits.any()) {
            name_comment(entries, "  ",
                         field.name == "WR_DIS" ? "Write-protected:" : "Read-protected:",
                         protected_names(efuses, field.name == "WR_DIS"));
        }
        entries.push_back("  " + field.name + ": " + yaml_scalar(manifest_value(field)));
    }
    if (entries.empty()) return;
    lines.push_back("fields:");
    lines.insert(lines.end(), entries.begin(), entries.end());
}

void key_lines(const ManifestLayout& layout, bool all, std::vector<std::string>& lines) {
    std::vector<std::string> entries;
    for (const KeySlot& slot : layout.key_slots()) {
        // With `all`, unused slots are listed too, as entries to fill in.
        if (!all && !slot.in_use) continue;
        entries.push_back("  " + slot.label + ":");
        // The block is spelled out only where the label does not already give it.
        if (slot.block != slot.label) entries.push_back("    block: " + slot.block);
        if (!slot.purpose.empty()) entries.push_back("    purpose: " + slot.purpose);
        // A slot that cannot be read counts as holding a key even if its bits read as zero.
        const bool holds_key = slot.key_field->read_bits.any() || !slot.key_field->is_readable();
        // The line states that a key is there and still writable; a slot that is already
        // write-protected gets no such line.
        if (holds_key && slot.key_field->is_writeable())
            entries.push_back("    write_protect: false");
        // Digest slots are left out here, whatever their protection, so only a readable key that
        // is no digest gets this line.
        if (holds_key && !slot.digest && slot.key_field->is_readable()) {
            entries.push_back("    read_protect: false");
        }
        // `digest_or_key` is tested first, so a slot that can take either offers both forms,
        // whatever `digest` says. The result goes into a comment, so the entry names no key file
        // until someone edits it.
        const std::string source = slot.digest_or_key ? "file: KEY_FILE or public_key_file"
                                   : slot.digest      ? "public_key_file"
                                                      : "file";
        entries.push_back("    # " + source + ": KEY_FILE  (key bytes are never exported)");
    }
    if (entries.empty()) return;
    lines.push_back("keys:");
    lines.insert(lines.end(), entries.begin(), entries.end());
}

void write_out(const std::vector<std::string>& lines,
               const std::optional<std::filesystem::path>& file) {
    if (!file) {
        for (const auto& line : lines) log::document(line);
        return;
    }
    if (const std::string why = output_file_problem(*file); !why.empty())
        throw FatalError("Cannot open '" + file->string() + "' for writing: " + why);
    log::print("Saving the eFuse manifest to", file->string());
    std::ofstream out(*file, std::ios::out | std::ios::trunc);
    if (!out) throw FatalError("Cannot open '" + file->string() + "' for writing");
    for (const auto& line : lines) out << line << "\n";
    out.close();
    if (!out) throw FatalError("Cannot write '" + file->string() + "'");
    log::print_text("Done");
}

}  // namespace

void export_config(KovaEfusesBase& efuses, const KeyCommandsTraits* key_traits, bool all,
                   const std::optional<std::filesystem::path>& file) {
    const ManifestLayout layout(efuses, key_traits);
    const std::string chip_key(efuses.chip.key);
    std::vector<std::string> lines = {
        "# eFuse manifest of a " + chip_key + " chip, written by 'orvex export-config" +
            (all ? " --all" : "") + "'.",
        "# Apply it with 'orvex --chip " + chip_key + " apply-config FILE'.", "chip: " + chip_key};
    std::vector<std::string> unreadable;
    field_lines(efuses, layout, all, lines, unreadable);
    key_lines(layout, all, lines);
    if (EfuseFieldBase* mac = layout.custom_mac(); mac != nullptr && mac->is_readable()) {
        if (all || mac->read_bits.any()) {
            // The MAC as the field shows it, without the state that follows it.
            std::string shown = value_text(mac->get());
            lines.push_back("custom_mac: " + quoted(shown.substr(0, shown.find(' '))));
        }
    }
    if (!unreadable.empty()) {
        name_comment(lines, "", "Read-protected, so left out:", unreadable);
    }
    write_out(lines, file);
}

}  // namespace orvex
