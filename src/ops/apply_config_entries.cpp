/*
 * Holds the steps that work on a manifest's entries: cleaning refusal texts, finding which fields
 * a staging changed, printing the plan and comparing the chip with it. To find the changed fields,
 * pending_bits must be called before the staging and its result given to touched_fields
 * afterwards. verify reads such field and bits pairs from each entry's touched list, next to the
 * entry's own field and value, so it makes sense only once the chip has been read back after the
 * burn.
 */
#include "ops/apply_config_entries.h"

#include <algorithm>

#include "core/fatal_error.h"
#include "core/log.h"
#include "efuse/model/efuse_block_base.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/kova_efuses_base.h"

namespace orvex::manifest_entries {

// A refusal's text for a key entry: the bits a value "will be" are key bits, never shown.
std::string without_key_bits(std::string text) {
    // The blank before the parenthesis goes too: "bad key (value will be 0x12) here" becomes "bad
    // key here". Without a closing parenthesis everything to the end is cut, so that no key bits
    // are left behind.
    const auto at = text.find(" (value will be ");
    if (at == std::string::npos) return text;
    const auto end = text.find(')', at);
    return text.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
}

// A refusal's text on one line: each of its lines without the blanks around it, joined by blanks.
std::string trimmed(const std::string& text) {
    std::string out;
    std::size_t from = 0;
    // from may equal the size, which gives one last empty line and then ends the loop. Empty lines
    // add nothing: " a ", an empty line and " b" give "a b".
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

// The copies stand in the order of efuses.blocks, and touched_fields picks one by a field's block
// number, so number and position must agree.
std::vector<BitString> pending_bits(const KovaEfusesBase& efuses) {
    std::vector<BitString> pending;
    for (const auto& block : efuses.blocks) pending.push_back(block->write_bits);
    return pending;
}

// The fields whose pending bits grew from `before`, with the bits now pending in them.
std::vector<Touched> touched_fields(KovaEfusesBase& efuses, const std::vector<BitString>& before) {
    std::vector<Touched> touched;
    for (const auto& field : efuses) {
        // Calculated fields are passed over before their word and pos would be dereferenced below.
        if (field->is_field_calculated()) continue;
        const std::size_t id = static_cast<std::size_t>(field->block);
        // A block whose pending bits are the same as before cannot have a changed field, so the
        // slicing is spared.
        if (efuses.blocks[id]->write_bits == before[id]) continue;
        BitString now = field->get_bitstring(false);
        BitString was(now.size());
        // The field starts at bit 32 * word + pos of its block: word 2, pos 5 is bit 69. The old
        // bits are cut out at the same place and width, so that the two strings can be compared.
        was.overwrite(0, before[id].slice(static_cast<std::size_t>(32 * *field->word + *field->pos),
                                          now.size()));
        // The whole pending value of the field is recorded, including bits that were pending
        // before. The pointer is not owning and is good only as long as the eFuse set keeps the
        // field.
        if (now != was) touched.push_back({field.get(), now});
    }
    return touched;
}

void show_table(const std::vector<Entry>& entries, const std::string& name) {
    // The starting widths are the lengths of the two headings, so short entries do not pull the
    // columns out of line.
    std::size_t label_width = 5, current_width = 13;
    for (const Entry& e : entries) {
        label_width = std::max(label_width, e.label.size());
        current_width = std::max(current_width, e.current.size());
    }
    auto pad = [](const std::string& text, std::size_t width) {
        // A text longer than the width is left whole, as the min turns the count of blanks into
        // zero instead of a wrapped number.
        return text + std::string(width - std::min(width, text.size()), ' ');
    };
    std::size_t changes = 0;
    // Three entries of which one is unchanged print "2 to burn, 1 unchanged".
    for (const Entry& e : entries) changes += e.unchanged ? 0 : 1;
    log::print_text("Manifest " + name + ": " + std::to_string(changes) + " to burn, " +
                    std::to_string(entries.size() - changes) + " unchanged.");
    log::print_text("  " + pad("Entry", label_width) + "  " + pad("Current value", current_width) +
                    "  New value");
    for (const Entry& e : entries) {
        log::print_text("  " + pad(e.label, label_width) + "  " + pad(e.current, current_width) +
                        "  " + e.wanted + (e.unchanged ? "  (unchanged)" : ""));
    }
}

// Every entry against what the chip reads after the burn.
void verify(const std::vector<Entry>& entries, const std::string& name) {
    log::print_text("Checking the chip against the manifest...");
    std::vector<std::string> mismatches;
    for (const Entry& e : entries) {
        // The entry's own value is compared first; if it fails, the touched fields are skipped so
        // that one fault does not give several lines.
        if (e.field != nullptr && e.field->is_readable() && !holds(*e.field, e.value)) {
            mismatches.push_back("line " + std::to_string(e.line) + ": " + e.label + " reads " +
                                 e.field->read_bits.text() + ", the manifest asks for " +
                                 e.value.text());
            continue;
        }
        for (const Touched& t : e.touched) {
            if (!t.field->is_readable()) continue;
            // Bits beyond the expected ones are accepted, since they may have been set before this
            // manifest.
            if ((t.field->read_bits & t.bits) != t.bits) {
                mismatches.push_back("line " + std::to_string(e.line) + ": " + e.label + ": " +
                                     t.field->name + " reads " + t.field->read_bits.text() +
                                     ", expected at least " + t.bits.text());
            }
        }
    }
    // All mismatches are logged before the throw, because the exception's text names only the
    // manifest.
    if (!mismatches.empty()) {
        for (const auto& m : mismatches) log::print_text("  " + m);
        throw FatalError("The chip does not match the manifest " + name + ".");
    }
    log::print_text("The chip matches the manifest.");
    log::print_text("Successful.");
}

}  // namespace orvex::manifest_entries
