#include "efuse/definitions/efuse_fields_base.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/bounded_file.h"
#include "core/log.h"
#include "efuse/custom_table/custom_fields.h"
#include "efuse/definitions/definition_error.h"
#include "efuse/definitions/yaml_events.h"

namespace orvex {

namespace {

// Every key an entry of the EFUSES mapping must have, in the order the files write them.
enum EntryKey { SHOW, BLK, WORD, POS, LEN, TYPE, WR_DIS, RD_DIS, DESC, ALT, DICT, ENTRY_KEY_COUNT };
// An EntryKey value is the index into this array, so both must keep the same order.
constexpr std::string_view ENTRY_KEYS[ENTRY_KEY_COUNT] = {
    "show", "blk", "word", "pos", "len", "type", "wr_dis", "rd_dis", "desc", "alt", "dict"};

// Protection bits index 64-bit masks.
constexpr int MAX_PROTECTION_BIT = 63;

// The values of one entry's keys, in the order of ENTRY_KEYS (nullptr where a key is missing).
using EntryValues = const YamlNode* [ENTRY_KEY_COUNT];

class EntryReader {
  public:
    EntryReader(const std::string& name, const EntryValues& values, const std::string& source)
        : name_(name), source_(source), values_(values) {}

    [[noreturn]] void fail(const std::string& what) const {
        throw DefinitionError(source_ + ": entry '" + name_ + "': " + what);
    }

    bool has(EntryKey key) const { return values_[key] != nullptr; }

    const YamlNode& get(EntryKey key) const {
        if (!values_[key]) fail("missing key '" + std::string(ENTRY_KEYS[key]) + "'");
        return *values_[key];
    }

    // The default limit applies to word and len; at 1 << 24, a bit position of 32 * word + pos
    // stays near 2^29 and fits an int.
    int integer(EntryKey key, int max = 1 << 24) const { return checked(get(key), key, max); }

    std::optional<int> optional_integer(EntryKey key, int max) const {
        const YamlNode& value = get(key);
        // Null means that no protection bit is assigned. A missing key is a different case and has
        // already failed in get().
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

    // Accepts three forms: null for no bits, an integer for one bit, and a text such as "0 1 2"
    // for a list. The integer is tried before the text, so a single number gets the range check
    // and message of checked().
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
        // Reached by a text that is empty or has only blanks, since it yields no parts; null is
        // the way to say that there are no bits.
        if (bits.empty()) fail("'rd_dis' holds no bit numbers");
        return ReadDisableBits::list(std::move(bits));
    }

    static std::vector<std::string> split_at_blanks(const std::string& text) {
        std::vector<std::string> parts;
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t end = text.find(' ', start);
            if (end == std::string::npos) end = text.size();
            // Empty parts are left out, so leading, trailing and repeated blanks do no harm: "A
            // B" gives A and B. Only the space character separates, not a tab.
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
        // The range is tested before the cast, so narrowing to int cannot change the value.
        if (*number < 0 || *number > max) fail(quoted(key) + " is out of range: " + value.text);
        return static_cast<int>(*number);
    }

    const std::string& name_;
    const std::string& source_;
    const EntryValues& values_;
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
    // Plain decimal digits only: "uint:", "uint:+8" and "uint:0x8" are all refused before the
    // number is parsed.
    if (count.empty() || count.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    auto n = parse_integer_literal(count);
    // The limit for bytes keeps the multiplication by 8 below from overflowing.
    if (!n || *n <= 0 || (prefix == "bytes" && *n > INT64_MAX / 8)) return std::nullopt;
    // "bytes:32" stands for 256 bits, "uint:4" for 4.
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

// Reads a definition document's events straight into records, without a tree: the EFUSES
// entries' keys go to slots reused from entry to entry, and each entry becomes a record as soon
// as its mapping ends. The whole text is still checked as YAML, and a YAML fault anywhere comes
// before a fault of an entry, as when the document was read whole first: an entry's fault is
// kept until the end of the document.
class DefinitionReader {
  public:
    DefinitionReader(const std::string& text, const std::string& source)
        : events_(text, source), source_(source) {}

    std::vector<Field> read() {
        if (events_.start_document()) {
            if (events_.type() == YAML_MAPPING_START_EVENT)
                read_top_level();
            else
                events_.read_node(0);
            events_.end_document();
        }
        if (entry_error_) throw *entry_error_;
        if (!has_efuses_) throw DefinitionError(source_ + ": the file has no EFUSES mapping");
        return std::move(records_);
    }

  private:
    void read_top_level() {
        events_.check_node_start(0);
        std::vector<std::string> keys;
        for (events_.next(); events_.type() != YAML_MAPPING_END_EVENT; events_.next()) {
            std::string key = events_.read_key(1);
            if (std::find(keys.begin(), keys.end(), key) != keys.end())
                events_.fail("the key '" + key + "' is given twice");
            events_.next();
            if (key == "EFUSES" && events_.type() == YAML_MAPPING_START_EVENT) {
                read_entries();
                has_efuses_ = true;
            } else {
                events_.read_node(1);
            }
            keys.push_back(std::move(key));
        }
    }

    // The EFUSES mapping: entry names to their mappings.
    void read_entries() {
        events_.check_node_start(1);
        std::unordered_set<std::string> names;
        for (events_.next(); events_.type() != YAML_MAPPING_END_EVENT; events_.next()) {
            std::string name = events_.read_key(2);
            if (!names.insert(name).second) events_.fail("the key '" + name + "' is given twice");
            events_.next();
            const bool is_mapping = read_entry_values();
            if (entry_error_) continue;  // only the first fault is told; the YAML is still read
            try {
                add_record(name, is_mapping);
            } catch (const DefinitionError& e) {
                entry_error_ = e;
            }
        }
    }

    // Fills the slots of one entry's keys; false when the entry is not a mapping.
    bool read_entry_values() {
        for (auto& value : values_) value = nullptr;
        if (events_.type() != YAML_MAPPING_START_EVENT) {
            events_.read_node(2);
            return false;
        }
        events_.check_node_start(2);
        other_keys_.clear();
        for (events_.next(); events_.type() != YAML_MAPPING_END_EVENT; events_.next()) {
            const int key = entry_key(events_.read_key(3));
            events_.next();
            YamlNode& slot = key < ENTRY_KEY_COUNT ? slots_[key] : unused_;
            if (events_.type() == YAML_SCALAR_EVENT) {
                events_.check_node_start(3);
                assign_scalar(slot, events_.scalar(), events_.quoted(), events_.line());
            } else {
                slot = events_.read_node(3);
            }
            if (key < ENTRY_KEY_COUNT) values_[key] = &slot;
        }
        return true;
    }

    // The index of the current key in ENTRY_KEYS, or ENTRY_KEY_COUNT for another key; a key
    // given twice fails at its second place.
    int entry_key(const std::string& key) {
        int index = 0;
        while (index < ENTRY_KEY_COUNT && ENTRY_KEYS[index] != key) ++index;
        const bool given_twice =
            index < ENTRY_KEY_COUNT
                ? values_[index] != nullptr
                : std::find(other_keys_.begin(), other_keys_.end(), key) != other_keys_.end();
        if (given_twice) events_.fail("the key '" + key + "' is given twice");
        if (index == ENTRY_KEY_COUNT) other_keys_.push_back(key);
        return index;
    }

    void add_record(const std::string& name, bool is_mapping) {
        const EntryReader r(name, values_, source_);
        if (!is_mapping || !r.has(SHOW)) r.fail("missing key 'show'");
        const YamlNode& show = r.get(SHOW);
        if (show.is_scalar() && show.text == "y") records_.push_back(record_from_entry(name, r));
    }

    YamlEvents events_;
    const std::string& source_;
    std::vector<Field> records_;
    bool has_efuses_ = false;
    std::optional<DefinitionError> entry_error_;
    YamlNode slots_[ENTRY_KEY_COUNT];
    YamlNode unused_;  // the value of a key the loader does not read
    EntryValues values_ = {};
    std::vector<std::string> other_keys_;
};

}  // namespace

std::vector<Field> definition_records(const std::string& text, const std::string& source) {
    return DefinitionReader(text, source).read();
}

std::string read_definition_file(const std::string& path) {
    // The shipped files are a few tens of kilobytes; the bound leaves room for far larger
    // tables and keeps a wrong file (a device, a disk image) from being read whole.
    constexpr std::size_t MAX_DEFINITION_FILE_BYTES = 16 << 20;
    BoundedFile file = read_bounded_file(path, MAX_DEFINITION_FILE_BYTES, FileKinds::regular_only);
    if (!file.ok())
        throw FatalError("Cannot read eFuse definition file " + path + ": " + file.error);
    return std::move(file.contents);
}

std::vector<Field> definition_file_records(const std::string& path) {
    return definition_records(read_definition_file(path), path);
}

EfuseFieldsBase::EfuseFieldsBase(std::vector<Field> records, const std::string& source,
                                 const std::optional<CustomTable>& custom_table)
    : ALL_EFUSES(std::move(records)), source(source) {
    // The names are compared only when a custom table was given, even one without rows.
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
