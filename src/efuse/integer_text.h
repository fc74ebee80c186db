#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "efuse/bit_string.h"

// The one integer parser: the command line, the value checker, the definition files and the
// custom tables all read integers here. The grammar is one (an optional sign, then "0x", "0o" or
// "0b" in either case for base 16, 8 or 2, or no prefix for decimal); the two forms differ only
// in what they forgive around it.
namespace orvex {

enum class IntegerForm {
    // What a person types: blanks around the number are ignored, single underscores may
    // separate digits, and digits without a prefix are decimal whatever leading zeros they
    // have ("010" is ten, never eight): a bit or value read as octal would burn what nobody
    // asked for.
    typed,
    // What a definition file or a custom table holds: exactly the number, no blanks or
    // underscores; a leading zero without a prefix is refused, as other readers of such files
    // take it for octal.
    written,
};

// The integer `text` stands for, of any size; nothing when it is no integer of the form.
std::optional<BigInt> parse_integer(std::string_view text, IntegerForm form);
// The same when it fits 64 bits (magnitude at most INT64_MAX); nothing otherwise.
std::optional<std::int64_t> parse_int64(std::string_view text, IntegerForm form);

// A typed integer; anything else is a FatalError "Invalid integer value: '<text>'".
BigInt parse_integer_value(std::string_view text);

}  // namespace orvex
