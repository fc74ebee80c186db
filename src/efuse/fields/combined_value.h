#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace orvex {

// One field that holds `bits` bits of a value spread over several fields, starting at value bit
// `offset`.
struct FieldPart {
    std::string_view name;
    int offset = 0;
    int bits = 0;

    std::uint64_t mask() const { return (std::uint64_t{1} << bits) - 1; }
    // This part's share of `value`.
    std::uint64_t split(std::uint64_t value) const { return (value >> offset) & mask(); }
    // The part's value moved to its place in the whole value.
    std::uint64_t place(std::uint64_t part_value) const { return (part_value & mask()) << offset; }
};

// The classic chip's wafer major version from its two revision bits and the APB date bit:
// 0, 1, 3 and 7 (bits set from the bottom) are versions 0 to 3, any other combination is 0.
std::uint64_t classic_wafer_major(bool rev1, bool rev2, bool apb_date_bit);

}  // namespace orvex
