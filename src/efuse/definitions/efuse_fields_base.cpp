#include "efuse/definitions/efuse_fields_base.h"

#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "core/log.h"
#include "efuse/custom_table/custom_fields.h"
#include "efuse/definitions/definition_error.h"

namespace orvex {

namespace {

// Every key an entry of the EFUSES mapping must have, in the order the files write them.
enum EntryKey { SHOW, BLK, WORD, POS, LEN, TYPE, WR_DIS, RD_DIS, DESC, ALT, DICT, ENTRY_KEY_COUNT };
constexpr std::string_view ENTRY_KEYS[ENTRY_KEY_COUNT] = {
    "show", "blk", "word", "pos", "len", "type", "wr_dis", "rd_dis", "desc", "alt", "dict"};

// Protection bits index 64-bit masks.
constexpr int MAX_PROTECTION_BIT = 63;

class EntryReader {
  public:
    // Finds the entry's values by key once: the files write the keys in the order of
    // ENTRY_KEYS, so each is first looked for at its own place.
    EntryReader(const std::string& name, const YamlNode& entry, const std::string& source)
        : name_(name), source_(source) {
        const std::vector<YamlEntry>& entries = entry.entries;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (i < ENTRY_KEY_COUNT && entries[i].key == ENTRY_KEYS[i]) {
                values_[i] = &entries[i].value;
                continue;
            }
            for (int k = 0; k < ENTRY_KEY_COUNT; ++k)
                if (!values_[k] && entries[i].key == ENTRY_KEYS[k]) values_[k] = &entries[i].value;
        }
    }

    [[noreturn]] void fail(const std::string& what) const {
        throw DefinitionError(source_ + ": entry '" + name_ + "': " + what);
    }

    bool has(EntryKey key) const { return values_[key] != nullptr; }

    const YamlNode& get(EntryKey key) const {
        if (!values_[key]) fail("missing key '" + std::string(ENTRY_KEYS[key]) + "'");
        return *values_[key];
    }

    int integer(EntryKey key, int max = 1 << 24) const { return checked(get(key), key, max); }

    std::optional<int> optional_integer(EntryKey key, int max) const {
        const YamlNode& value = get(key);
        if (value.is_null()) return std::nullopt;
        return checked(value, key, max);
    }

    std::string text(EntryKey key) const {
        const YamlNode& value = get(key);
        if (!value.is_scalar()) fail(quoted(key) + " must be a text");
        return value.text;
    }

    // A text, or null read as the empty text.
    std::string text_or_empty(EntryKey key) const {
        const YamlNode& value = get(key);
        if (value.is_null()) return "";
        if (!value.is_scalar()) fail(quoted(key) + " must be a text");
        return value.text;
    }

    ReadDisableBits read_disable_bits() const {
        const YamlNode& value = get(RD_DIS);
        if (value.is_null()) return {};
        if (value.as_integer()) return checked(value, RD_DIS, MAX_PROTECTION_BIT);
        if (!value.is_scalar()) fail("'rd_dis' must be an integer, null, or bit numbers");
        std::vector<int> bits;
        for (const auto& part : split_at_blanks(value.text)) {
            auto bit = parse_integer_literal(part);
            if (!bit || *bit < 0 || *bit > MAX_PROTECTION_BIT)
                fail("'rd_dis' holds '" + value.text + "', which is not a list of bit numbers");
            bits.push_back(static_cast<int>(*bit));
        }
        if (bits.empty()) fail("'rd_dis' holds no bit numbers");
        return ReadDisableBits::list(std::move(bits));
    }

    static std::vector<std::string> split_at_blanks(const std::string& text) {
        std::vector<std::string> parts;
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t end = text.find(' ', start);
            if (end == std::string::npos) end = text.size();
            if (end > start) parts.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return parts;
    }

  private:
    static std::string quoted(EntryKey key) { return "'" + std::string(ENTRY_KEYS[key]) + "'"; }

    int checked(const YamlNode& value, EntryKey key, int max) const {
        auto number = value.as_integer();
        if (!number) fail(quoted(key) + " must be an integer");
        if (*number < 0 || *number > max) fail(quoted(key) + " is out of range: " + value.text);
        return static_cast<int>(*number);
    }

    const std::string& name_;
    const std::string& source_;
    const YamlNode* values_[ENTRY_KEY_COUNT] = {};
};

// The number of bits a complete type string stands for ("bool", "uint:N", "int:N", "bytes:N"),
// or nothing when the text is not one.
std::optional<std::int64_t> type_width(const std::string& type) {
    if (type == "bool") return 1;
    const auto colon = type.find(':');
    if (colon == std::string::npos) return std::nullopt;
    const std::string prefix = type.substr(0, colon);
    if (prefix != "uint" && prefix != "int" && prefix != "bytes") return std::nullopt;
    const std::string count = type.substr(colon + 1);
    if (count.empty() || count.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    auto n = parse_integer_literal(count);
    if (!n || *n <= 0 || (prefix == "bytes" && *n > INT64_MAX / 8)) return std::nullopt;
    return prefix == "bytes" ? *n * 8 : *n;
}

Field record_from_entry(const std::string& name, const EntryReader& r) {
    for (int key = 0; key < ENTRY_KEY_COUNT; ++key) r.get(static_cast<EntryKey>(key));

    Field f;
    f.name = name;
    f.block = r.integer(BLK, 63);
    f.word = r.integer(WORD);
    f.pos = r.integer(POS, 31);
    f.bit_len = r.integer(LEN);
    f.alt_names = EntryReader::split_at_blanks(r.text_or_empty(ALT));
    f.type = r.text(TYPE);
    f.write_disable_bit = r.optional_integer(WR_DIS, MAX_PROTECTION_BIT);
    f.read_disable_bit = r.read_disable_bits();
    f.description = r.text(DESC);
    const std::string dict = r.text_or_empty(DICT);
    try {
        f.dictionary = parse_dict_literal(dict);
        f.complete_type();
    } catch (const DefinitionError& e) {
        r.fail(e.what());
    }
    const std::optional<std::int64_t> width = type_width(f.type);
    if (!width) r.fail("unknown type '" + f.type + "'");
    if (*width != f.bit_len)
        r.fail("type '" + f.type + "' is " + std::to_string(*width) + " bits wide, but 'len' is " +
               std::to_string(f.bit_len));
    assign_category_and_class_type(f);
    // The protection bits of every entry (`wr_dis`, `rd_dis`) are bits of these two registers.
    f.protection_register = name == "WR_DIS" || name == "RD_DIS";
    return f;
}

}  // namespace

Field field_from_definition(const std::string& name, const YamlNode& entry,
                            const std::string& source) {
    const EntryReader r(name, entry, source);
    if (!entry.is_mapping()) r.fail("the entry must be a mapping");
    return record_from_entry(name, r);
}

std::vector<Field> definition_records(const YamlNode& definitions, const std::string& source) {
    const YamlNode* efuses = definitions.is_mapping() ? definitions.find("EFUSES") : nullptr;
    if (!efuses || !efuses->is_mapping())
        throw DefinitionError(source + ": the file has no EFUSES mapping");
    std::vector<Field> records;
    records.reserve(efuses->entries.size());
    for (const auto& [name, entry, line] : efuses->entries) {
        const EntryReader r(name, entry, source);
        if (!entry.is_mapping() || !r.has(SHOW)) r.fail("missing key 'show'");
        const YamlNode& show = r.get(SHOW);
        if (show.is_scalar() && show.text == "y") records.push_back(record_from_entry(name, r));
    }
    return records;
}

EfuseFieldsBase::EfuseFieldsBase(const YamlNode& definitions, const std::string& source,
                                 const std::optional<CustomTable>& custom_table)
    : EfuseFieldsBase(definition_records(definitions, source), source, custom_table) {}

EfuseFieldsBase::EfuseFieldsBase(std::vector<Field> records, const std::string& source,
                                 const std::optional<CustomTable>& custom_table)
    : ALL_EFUSES(std::move(records)), source(source) {
    if (extend_efuses(custom_table)) check_name_duplicates();
}

bool EfuseFieldsBase::extend_efuses(const std::optional<CustomTable>& custom_table) {
    if (!custom_table) return false;
    const CSVFuseTable table = CSVFuseTable::from_csv(custom_table->text);
    // Each record takes its protection from the records before it, earlier custom ones included.
    BlockProtections protections(ALL_EFUSES);
    ALL_EFUSES.reserve(ALL_EFUSES.size() + table.rows.size());
    for (const FuseDefinition& row : table.rows) {
        ALL_EFUSES.push_back(custom_field_record(row, protections));
        protections.add(ALL_EFUSES.back());
    }
    return true;
}

void EfuseFieldsBase::check_name_duplicates() const {
    std::unordered_map<std::string, int> seen;
    std::vector<std::string> names;
    for (const auto& f : ALL_EFUSES) names.push_back(f.name);
    for (const auto& f : ALL_EFUSES)
        names.insert(names.end(), f.alt_names.begin(), f.alt_names.end());
    std::string duplicates;
    for (const auto& n : names) {
        if (++seen[n] != 2) continue;  // report each duplicate once
        duplicates += (duplicates.empty() ? "" : ", ") + n;
    }
    if (duplicates.empty()) return;
    log::print("Names that are not unique: " + duplicates);
    throw FatalError("Duplicate names found in eFuses");
}

}  // namespace orvex
