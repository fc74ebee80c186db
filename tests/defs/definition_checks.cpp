/*
 * Looks for mistakes in a chip's field records and returns them as readable lines. The checks are
 * independent, leave the set unchanged and collect faults instead of stopping at the first, except
 * that check_protection gives up when WR_DIS or RD_DIS is missing. Placement, protection and texts
 * judge only the set's own records, while overlaps, names and lookups also take in the base
 * records. Those come first in the combined list, which decides who is named first in a fault.
 */
#include "defs/definition_checks.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <map>
#include <optional>
#include <set>

#include "chips/lumet/description.h"
#include "chips/lumet/registers.h"
#include "efuse/definitions/required_fields.h"

namespace orvex::testing {

namespace {

// The width a complete type string stands for, or -1 when the text is not one.
int type_width(const std::string& type) {
    if (type == "bool") return 1;
    const auto colon = type.find(':');
    if (colon == std::string::npos) return -1;
    const std::string prefix = type.substr(0, colon);
    const std::string count = type.substr(colon + 1);
    // The digit test comes before std::stoi, which would throw on "x" and read "4x" as 4. A
    // complete type such as "bytes:6" then gives 8 * 6 = 48, and "uint:4" gives 4.
    if (count.empty() || !std::all_of(count.begin(), count.end(), ::isdigit)) return -1;
    const int n = std::stoi(count);
    if (prefix == "uint" || prefix == "int") return n;
    if (prefix == "bytes") return 8 * n;
    return -1;
}

// Position counted from the start of the block: word 5, pos 24 is 32 * 5 + 24 = 184. A missing
// word or pos counts as 0, so callers set calculated records aside first.
int first_bit(const Field& f) {
    return 32 * f.word.value_or(0) + f.pos.value_or(0);
}

bool is_whole_block(const Field& f, const BlockDefinition& row) {
    return first_bit(f) == 0 && f.bit_len == 32 * row.len;
}

// The records that share blocks, protection fields and names with the file's own.
std::vector<const Field*> all_records(const DefinitionSet& set) {
    // The pointers refer to elements inside set, so they hold only while its vectors are alive and
    // unchanged.
    std::vector<const Field*> all;
    for (const auto& f : set.base_records) all.push_back(&f);
    for (const auto& f : set.records) all.push_back(&f);
    return all;
}

// The first match wins, so a base record hides a later one of the same name. Returns null when
// there is none.
const Field* find(const std::vector<const Field*>& records, const std::string& name) {
    for (const Field* f : records)
        if (f->name == name) return f;
    return nullptr;
}

std::string bits_text(const ReadDisableBits& bits) {
    if (!bits.present()) return "none";
    std::string text;
    for (int b : bits.bits()) text += (text.empty() ? "" : " ") + std::to_string(b);
    return text;
}

// Where BLOCK0 holds the coding scheme of the other blocks, on the chip whose blocks may be
// 3/4-coded: its classic controller keeps the place.
struct CodingSchemeBits {
    int word;
    std::uint32_t mask;
};
std::optional<CodingSchemeBits> coding_scheme_bits(const ChipDescription& chip) {
    // The chip is recognised by the address of its description, so a copy of that object would not
    // count as the same chip.
    if (&chip != &lumet::description()) return std::nullopt;
    const lumet::ClassicRegisters& r = lumet::classic_registers();
    return CodingSchemeBits{r.EFUSE_CODING_SCHEME_WORD, r.EFUSE_CODING_SCHEME_MASK};
}

}  // namespace

std::vector<std::string> check_placement(const DefinitionSet& set) {
    std::vector<std::string> faults;
    const auto& rows = set.chip.blocks.BLOCKS;
    const bool three_quarter_coding = coding_scheme_bits(set.chip).has_value();
    for (const auto& f : set.records) {
        const std::string who = f.name + ": ";
        // Runs before the calculated records are skipped, so their types are checked too. An
        // unreadable type has width -1 and is reported as a mismatch.
        if (type_width(f.type) != f.bit_len)
            faults.push_back(who + "type '" + f.type + "' does not match " +
                             std::to_string(f.bit_len) + " bits");
        // MAC addresses, unique ids and key blocks are shown and burned as bytes.
        if ((f.class_type == "mac" || f.class_type == "keyblock") && f.type.rfind("bytes:", 0) != 0)
            faults.push_back(who + "a " + f.class_type + " field needs a bytes type, not '" +
                             f.type + "'");
        // A record from a file must have a place of its own. Skipping the rest is necessary, as
        // word and pos are dereferenced below.
        if (f.is_calculated()) {
            faults.push_back(who + "has no word or pos");
            continue;
        }
        if (f.block < 0 || f.block >= static_cast<int>(rows.size())) {
            faults.push_back(who + "block " + std::to_string(f.block) + " does not exist");
            continue;
        }
        const auto& row = rows[f.block];
        if (*f.word < 0 || *f.pos < 0 || *f.pos > 31 || f.bit_len < 1)
            faults.push_back(who + "bad word, pos or len");
        // Under 3/4 coding an eight-word block holds 256 * 3 / 4 = 192 bits of data. BLOCK0 and
        // whole-block fields keep the full limit.
        int limit = 32 * row.len;
        if (three_quarter_coding && f.block > 0 && !is_whole_block(f, row)) limit = limit * 3 / 4;
        // The sum is the first bit after the field, so ending exactly at the limit is allowed: 184
        // + 8 = 192 passes, 192 + 8 = 200 does not.
        if (first_bit(f) + f.bit_len > limit)
            faults.push_back(who + "ends at bit " + std::to_string(first_bit(f) + f.bit_len) +
                             ", beyond the " + std::to_string(limit) + " bits of " + row.name);
    }
    return faults;
}

std::vector<std::string> check_overlaps(const DefinitionSet& set) {
    std::vector<std::string> faults;
    const auto& rows = set.chip.blocks.BLOCKS;
    const auto records = all_records(set);
    // Holds the addresses of the set's own records. This works because all_records returns
    // pointers to those same elements, not to copies.
    const std::set<const Field*> own = [&] {
        std::set<const Field*> s;
        for (const auto& f : set.records) s.insert(&f);
        return s;
    }();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Field& a = *records[i];
        if (a.is_calculated() || a.block < 0 || a.block >= static_cast<int>(rows.size())) continue;
        // Starting at i + 1 compares each pair once, and the fault names the earlier record first.
        for (std::size_t j = i + 1; j < records.size(); ++j) {
            const Field& b = *records[j];
            if (b.is_calculated() || b.block != a.block) continue;
            if (!own.count(&a) && !own.count(&b)) continue;  // the chip file's own run reports it
            if (is_whole_block(a, rows[a.block]) || is_whole_block(b, rows[b.block])) continue;
            const int a0 = first_bit(a), b0 = first_bit(b);
            // Each range runs up to, but not including, its end. Bits 56 to 59 and 59 to 60 share
            // a bit, since 56 < 61 and 59 < 60; fields that merely touch do not.
            if (a0 < b0 + b.bit_len && b0 < a0 + a.bit_len)
                faults.push_back(a.name + ": overlaps " + b.name + " in " + rows[a.block].name);
        }
    }
    return faults;
}

std::vector<std::string> check_protection(const DefinitionSet& set) {
    std::vector<std::string> faults;
    const auto& rows = set.chip.blocks.BLOCKS;
    const auto records = all_records(set);
    const Field* wr_dis = find(records, "WR_DIS");
    const Field* rd_dis = find(records, "RD_DIS");
    // The tests below measure against the widths of both fields, so there is nothing to compare
    // without them.
    if (!wr_dis || !rd_dis) return {"WR_DIS and RD_DIS must both exist"};

    // A set counts a bit used by several blocks once and keeps the bits sorted, which the
    // comparison with RD_DIS relies on.
    std::set<int> block_rd_bits;
    for (const auto& row : rows) {
        if (row.write_disable_bit && *row.write_disable_bit >= wr_dis->bit_len)
            faults.push_back(row.name + ": write-protection bit " +
                             std::to_string(*row.write_disable_bit) + " is not in WR_DIS");
        for (int bit : row.read_disable_bit.bits()) block_rd_bits.insert(bit);
    }
    const int parts = static_cast<int>(block_rd_bits.size());
    // Requiring the highest bit to be parts - 1 rules out gaps: seven parts must use bits 0 to 6.
    // The parts > 0 test keeps rbegin from being read on an empty set.
    if (rd_dis->bit_len != parts || (parts > 0 && *block_rd_bits.rbegin() != parts - 1))
        faults.push_back("RD_DIS: " + std::to_string(rd_dis->bit_len) + " bits for " +
                         std::to_string(parts) + " read-protectable parts");

    for (const auto& f : set.records) {
        const std::string who = f.name + ": ";
        if (f.write_disable_bit &&
            (*f.write_disable_bit < 0 || *f.write_disable_bit >= wr_dis->bit_len))
            faults.push_back(who + "write-protection bit " + std::to_string(*f.write_disable_bit) +
                             " is not in WR_DIS");
        for (int bit : f.read_disable_bit.bits())
            if (bit < 0 || bit >= rd_dis->bit_len)
                faults.push_back(who + "read-protection bit " + std::to_string(bit) +
                                 " is not in RD_DIS");
        // A block number outside the table is left to check_placement; here it would only be an
        // invalid index.
        if (f.block < 0 || f.block >= static_cast<int>(rows.size())) continue;
        const auto& row = rows[f.block];
        // In BLOCK0 a field need not match the block's own bits; it just has to have a
        // write-protection bit. WR_DIS is exempt. Elsewhere both kinds of bits must equal the
        // block's, so read bit 0 against "0 1" is a fault.
        if (f.block == 0) {
            if (f.name != "WR_DIS" && !f.write_disable_bit)
                faults.push_back(who + "has no write-protection bit");
        } else if (f.write_disable_bit != row.write_disable_bit ||
                   !(f.read_disable_bit == row.read_disable_bit)) {
            faults.push_back(
                who + "protection bits (" +
                (f.write_disable_bit ? std::to_string(*f.write_disable_bit) : "none") + ", " +
                bits_text(f.read_disable_bit) + ") differ from " + row.name + "'s (" +
                (row.write_disable_bit ? std::to_string(*row.write_disable_bit) : "none") + ", " +
                bits_text(row.read_disable_bit) + ")");
        }
    }
    return faults;
}

std::vector<std::string> check_names(const DefinitionSet& set) {
    std::vector<std::string> faults;
    std::map<std::string, std::string> owner;  // name or alternative name -> field
    for (const Field* f : all_records(set)) {
        std::vector<std::string> names{f->name};
        names.insert(names.end(), f->alt_names.begin(), f->alt_names.end());
        for (const auto& n : names) {
            // emplace does not replace an existing entry, so a name stays with the field that took
            // it first and later users are reported. A field that repeats its own name as an
            // alternative is reported as well.
            const auto [it, inserted] = owner.emplace(n, f->name);
            if (!inserted)
                faults.push_back(f->name + ": name '" + n + "' is taken by " + it->second);
        }
    }
    return faults;
}

std::vector<std::string> check_texts(const DefinitionSet& set) {
    std::vector<std::string> faults;
    for (const auto& f : set.records) {
        if (f.description.empty()) faults.push_back(f.name + ": has no description");
        if (!f.dictionary) continue;
        for (const auto& [value, text] : *f.dictionary) {
            // Four bits hold 0 to 15, so 16 fails. From 63 bits on the shift would no longer give
            // a positive 64-bit number, and values that are not negative fit anyway.
            const bool fits =
                value >= 0 && (f.bit_len >= 63 || value < (std::int64_t{1} << f.bit_len));
            if (!fits)
                faults.push_back(f.name + ": dict value " + std::to_string(value) + " ('" + text +
                                 "') does not fit " + std::to_string(f.bit_len) + " bits");
        }
    }
    return faults;
}

std::vector<std::string> check_looked_up_fields(const DefinitionSet& set) {
    std::vector<std::string> faults;
    const auto records = all_records(set);
    // The list is chosen by the name of the set, not by the chip, so a revision file can have
    // needs of its own. A base record can meet them.
    for (const auto& need : required_fields(set.name)) {
        const Field* f = find(records, need.name);
        if (!f) {
            faults.push_back(need.name + ": missing");
            continue;
        }
        if (need.bit_len && f->bit_len != *need.bit_len)
            faults.push_back(need.name + ": " + std::to_string(f->bit_len) + " bits, expected " +
                             std::to_string(*need.bit_len));
        if (need.block && f->block != *need.block)
            faults.push_back(need.name + ": in block " + std::to_string(f->block) + ", expected " +
                             std::to_string(*need.block));
    }
    const auto coding_bits = coding_scheme_bits(set.chip);
    // A set without records of its own is not asked for this field.
    if (coding_bits && !set.records.empty()) {
        const int mask = static_cast<int>(coding_bits->mask);
        // The trailing zeros of the mask give the first bit within the word and the set bits give
        // the width. A mask of 0x6 in word 2, for example, would mean bit 65 and a width of 2. A
        // field must match both exactly.
        const int lowest = 32 * coding_bits->word + std::countr_zero(unsigned(mask));
        const int width = std::popcount(unsigned(mask));
        const bool described = std::any_of(records.begin(), records.end(), [&](const Field* f) {
            return f->block == 0 && !f->is_calculated() && first_bit(*f) == lowest &&
                   f->bit_len == width;
        });
        if (!described) faults.push_back("the coding-scheme bits of BLOCK0 have no field");
    }
    return faults;
}

}  // namespace orvex::testing
