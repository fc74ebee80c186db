/*
 * Parses one comma-separated line into a row and offers the trimming and printing helpers that go
 * with it. Parsing insists on a block and a nonzero bit count but leaves a blank start unset, so
 * that placement can fill it in later. Parsing reports bad columns as InputError, whereas the
 * separate check of a finished row throws ValidationError.
 */
#include "efuse/custom_table/fuse_definition.h"

#include <vector>

#include "efuse/custom_table/table_errors.h"
#include "efuse/definitions/yaml_document.h"

namespace orvex {
namespace {

constexpr const char* WHITE_SPACE = " \t\n\v\f\r";
constexpr const char* BLOCK_PREFIX_CHARACTERS = "EFUSBLK_";  // as in "EFUSE_BLK3"
constexpr const char* WHOLE_BLOCK = "MAX_BLK_LEN";
constexpr std::int64_t WHOLE_BLOCK_BITS = 256;
// Block and bit numbers above this are no place in any block; refusing them here keeps the
// placement sums far from overflow.
constexpr std::int64_t MAX_NUMBER = 0x7fffffff;

std::int64_t number(const std::string& text) {
    // Signs are refused: no block, start or width is negative.
    const bool signed_text = !text.empty() && (text[0] == '-' || text[0] == '+');
    const std::optional<std::int64_t> value =
        signed_text ? std::nullopt : parse_integer_literal(text);
    if (!value || *value > MAX_NUMBER) throw InputError("Invalid field value " + text);
    return *value;
}

std::vector<std::string> columns(const std::string& line) {
    std::vector<std::string> parts;
    // Four extra commas guarantee at least five columns, so the caller can index 0 to 4 even for a
    // short line: "A, 3" gives "A", "3" and then empty strings.
    const std::string padded = line + ",,,,";
    std::size_t start = 0;
    for (std::size_t comma; (comma = padded.find(',', start)) != std::string::npos;
         start = comma + 1)
        parts.push_back(trim_white_space(padded.substr(start, comma - start)));
    parts.push_back(trim_white_space(padded.substr(start)));
    return parts;
}

}  // namespace

std::string trim_white_space(const std::string& text) {
    const std::size_t first = text.find_first_not_of(WHITE_SPACE);
    // Text of white space alone has no first character to keep, and substr would throw for npos.
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(WHITE_SPACE) - first + 1);
}

std::string row_text(const FuseDefinition& row) {
    const auto number = [](const std::optional<std::int64_t>& n) {
        return n ? std::to_string(*n) : std::string("None");
    };
    return row.field_name + ", " + number(row.efuse_block) + ", " + number(row.bit_start) + ", " +
           number(row.bit_count);
}

FuseDefinition FuseDefinition::from_csv(const std::string& line) {
    const std::vector<std::string> column = columns(line);
    FuseDefinition row;
    row.field_name = column[0];

    if (column[1].empty()) throw InputError("Field 'efuse_block' can't be left empty.");
    // The prefix is a set of characters, not a fixed word: leading characters from the set are
    // skipped in any order. "EFUSE_BLK3", "BLK3" and "3" all give block 3.
    const std::size_t digits = column[1].find_first_not_of(BLOCK_PREFIX_CHARACTERS);
    row.efuse_block = number(digits == std::string::npos ? "" : column[1].substr(digits));

    // Unset and 0 differ: an unset start follows the previous row, while 0 is a fixed position.
    if (!column[2].empty()) row.bit_start = number(column[2]);

    // The symbolic width is kept in `define` beside its number, so that get_bit_count can return
    // either.
    if (column[3] == WHOLE_BLOCK) {
        row.bit_count = WHOLE_BLOCK_BITS;
        row.define = WHOLE_BLOCK;
    } else {
        if (column[3].empty() || column[3] == "0")
            throw InputError("Field bit_count can't be empty");
        row.bit_count = number(column[3]);
        // Catches a zero written in another way than "0", which gets past the text test above.
        if (*row.bit_count == 0) throw InputError("Field bit_count can't be empty");
    }

    std::string comment = column[4];
    // Strips trailing backslashes, then the white space they leave exposed. If nothing else is in
    // the text, find_last_not_of gives npos, npos + 1 wraps to 0 and the whole string is erased.
    comment.erase(comment.find_last_not_of('\\') + 1);
    comment.erase(comment.find_last_not_of(WHITE_SPACE) + 1);
    // The stored comment keeps its bracketed part; the names are copied out of it, not cut away.
    row.comment = comment;
    // "[A B] text": A and B are the field's alternative names. Without the closing bracket the
    // comment names none.
    const std::size_t close = comment.find(']');
    if (!comment.empty() && comment[0] == '[' && close != std::string::npos)
        row.alt_names = comment.substr(1, close - 1);
    return row;
}

void FuseDefinition::verify() const {
    if (!efuse_block) throw ValidationError(field_name, "efuse_block field is not set");
    if (!bit_count) throw ValidationError(field_name, "bit_count field is not set");
    // A start that isn't set yet can't be checked and is let through. A field that ends exactly at
    // the limit fits, as start plus count is one past its last bit.
    if (bit_start && *bit_start + *bit_count > MAX_BITS_OF_BLOCK)
        throw ValidationError(field_name, "The field is outside the boundaries (max_bits = " +
                                              std::to_string(MAX_BITS_OF_BLOCK) + ") of the " +
                                              std::to_string(*efuse_block) + " block");
}

std::variant<std::int64_t, std::string> FuseDefinition::get_bit_count(bool check_define) const {
    // The symbolic name wins only when the caller asks for it; otherwise the result is the number,
    // or 0 for an unset count.
    if (check_define && define) return *define;
    return bit_count.value_or(0);
}

}  // namespace orvex
