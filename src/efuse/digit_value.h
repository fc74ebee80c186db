#pragma once

namespace orvex {

// The value of a digit of base 2 to 16 in either case; 99 for any other character, which is no
// digit of any base.
inline int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

}  // namespace orvex
