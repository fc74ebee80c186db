#include "efuse/definitions/shipped_records.h"

namespace orvex {

namespace {

Field record_of(const shipped::FileTable& file, const shipped::RecordRow& row) {
    const auto text = [&](shipped::TextRef ref) {
        return std::string(file.strings.substr(ref.offset, ref.size));
    };
    Field f;
    f.name = text(row.name);
    f.block = row.block;
    if (row.has_word) f.word = row.word;
    if (row.has_pos) f.pos = row.pos;
    f.bit_len = row.bit_len;
    f.alt_names.reserve(row.alt_count);
    for (const shipped::TextRef& alt : file.alt_names.subspan(row.alt_first, row.alt_count))
        f.alt_names.push_back(text(alt));
    f.type = text(row.type);
    if (row.has_write_disable_bit) f.write_disable_bit = row.write_disable_bit;
    const auto bits =
        file.read_disable_bits.subspan(row.read_disable_first, row.read_disable_count);
    if (row.read_disable_is_list)
        f.read_disable_bit = ReadDisableBits::list({bits.begin(), bits.end()});
    else if (!bits.empty())
        f.read_disable_bit = ReadDisableBits(bits.front());
    f.category = text(row.category);
    f.class_type = text(row.class_type);
    f.description = text(row.description);
    if (row.has_dictionary) {
        FieldDictionary& dictionary = f.dictionary.emplace();
        for (const auto& entry :
             file.dictionary.subspan(row.dictionary_first, row.dictionary_count))
            dictionary.emplace_hint(dictionary.end(), entry.key, text(entry.text));
    }
    f.protection_register = row.protection_register;
    return f;
}

}  // namespace

std::optional<std::vector<Field>> shipped_records(std::string_view text) {
    for (const shipped::FileTable& file : shipped::file_tables()) {
        if (file.text != text) continue;
        std::vector<Field> records;
        records.reserve(file.records.size());
        for (const shipped::RecordRow& row : file.records) records.push_back(record_of(file, row));
        return records;
    }
    return std::nullopt;
}

}  // namespace orvex
