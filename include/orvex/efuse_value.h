#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "orvex/bit_string.h"

namespace orvex {

// A value going into or coming out of a field: absent, a boolean, an integer of any width, bytes
// (address order on input, raw order from get_raw), a text (value texts from the command line and
// display texts), a number with a fraction (calibration values), or bits.
using EfuseValue =
    std::variant<std::monostate, bool, BigInt, Bytes, std::string, double, BitString>;

inline bool is_absent(const EfuseValue& value) {
    return std::holds_alternative<std::monostate>(value);
}

// Name as given (primary or alternative name) and the new value, in the order given.
using EfuseNameValuePairs = std::vector<std::pair<std::string, EfuseValue>>;

// A MAC address as "AA:CD:EF:01:02:03" text or as its six bytes.
using MacAddress = std::variant<std::string, Bytes>;

// The value as the program shows it: True/False, decimal integers, texts unchanged, numbers with a
// fraction in their shortest exact form ("0.5", "1.0"), bits in bit-string text form, bytes as
// lowercase hexadecimal digits, an absent value as "None".
std::string value_text(const EfuseValue& value);

// The value as an integer: booleans count 0/1, integer texts are parsed; FatalError otherwise.
BigInt value_integer(const EfuseValue& value);

}  // namespace orvex
