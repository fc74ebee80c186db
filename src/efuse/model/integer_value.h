#pragma once

#include <string_view>

#include "efuse/bit_string.h"

namespace orvex {

// Parses an integer literal as given on the command line: blanks around it are ignored, an
// optional sign, then "0x", "0o" or "0b" (either case) for base 16, 8 or 2, or no prefix for
// decimal; single underscores may separate digits. Digits without a prefix are decimal whatever
// leading zeros they have ("010" is ten, never eight): a bit or value read as octal would burn what
// nobody asked for. Anything else is a FatalError naming the text. Every integer the command line
// takes goes through this one parser.
BigInt parse_integer_value(std::string_view text);

}  // namespace orvex
