#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "efuse/definitions/field.h"

namespace orvex {

// The records of the definition files shipped with this build, read with libyaml (the same
// definition_records) when the program was built, kept as constant tables. A run whose definition
// file is byte for byte a shipped one takes the records from here, so that no run pays for
// parsing the file's YAML again; any other text is read with libyaml as always.
//
// The tables hold no pointers (offsets into each file's texts instead), so loading the program
// relocates none of them.
namespace shipped {

struct TextRef {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

struct DictionaryRow {
    std::int64_t key = 0;
    TextRef text;
};

// One Field; the ranges index the file's ALT_NAMES, READ_DISABLE_BITS and DICTIONARY rows.
struct RecordRow {
    TextRef name;
    std::int32_t block = 0;
    bool has_word = false;
    std::int32_t word = 0;
    bool has_pos = false;
    std::int32_t pos = 0;
    std::int32_t bit_len = 0;
    std::uint32_t alt_first = 0, alt_count = 0;
    TextRef type;
    bool has_write_disable_bit = false;
    std::int32_t write_disable_bit = 0;
    bool read_disable_is_list = false;
    std::uint32_t read_disable_first = 0, read_disable_count = 0;
    TextRef category;
    TextRef class_type;
    TextRef description;
    bool has_dictionary = false;
    std::uint32_t dictionary_first = 0, dictionary_count = 0;
    bool protection_register = false;
};

struct FileTable {
    std::string_view name;  // the file's name without ".yaml", for the tests
    std::string_view text;  // the whole file as shipped
    std::string_view strings;
    std::span<const RecordRow> records;
    std::span<const TextRef> alt_names;
    std::span<const std::int32_t> read_disable_bits;
    std::span<const DictionaryRow> dictionary;
};

// Every shipped file the build could read (a file that does not load is left out, so that a
// run reads it and reports its fault). Defined in the source generated at build time.
std::span<const FileTable> file_tables();

}  // namespace shipped

// The records of a shipped file whose whole text is `text`, or nothing for any other text.
std::optional<std::vector<Field>> shipped_records(std::string_view text);

}  // namespace orvex
