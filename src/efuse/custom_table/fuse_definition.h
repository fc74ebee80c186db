#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace orvex {

// One row of a custom eFuse table: "name, block, start, count, comment".
struct FuseDefinition {
    std::string field_name;  // empty: the row continues the field of the row above
    std::string group;       // always empty; joined to the name in the duplicate check
    std::optional<std::int64_t> efuse_block;
    std::optional<std::int64_t> bit_start;  // absent: right after the previous row of the block
    std::optional<std::int64_t> bit_count;
    std::optional<std::string> define;  // "MAX_BLK_LEN" when the width was given by that word
    std::string comment;                // the bit range is appended when the table is placed
    std::string alt_names;              // blank-separated, from a leading "[...]" of the comment
    std::int64_t MAX_BITS_OF_BLOCK = 256;

    // Where the row came from, for messages.
    int line_number = 0;
    std::string line;

    // Parses one trimmed, non-comment line. Throws InputError with the column's message.
    static FuseDefinition from_csv(const std::string& line);

    // The row's own checks (block and width set, inside MAX_BITS_OF_BLOCK); ValidationError.
    void verify() const;

    // "MAX_BLK_LEN" when the width was given by that word and `check_define`, else the number.
    std::variant<std::int64_t, std::string> get_bit_count(bool check_define = true) const;

    // The last bit of the row (an absent start or width counts as 0).
    std::int64_t bit_end() const { return bit_start.value_or(0) + bit_count.value_or(0) - 1; }
};

}  // namespace orvex

namespace orvex {

// "NAME, 3, 0, 8": the row's name, block, start and width, as messages show a row.
std::string row_text(const FuseDefinition& row);

// `text` without leading and trailing white space.
std::string trim_white_space(const std::string& text);

}  // namespace orvex
