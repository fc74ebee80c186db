#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace orvex {

// The bit number(s) in the RD_DIS field that read-protect a field or a block: absent, one bit, or
// a list with one bit per part of the block (a key block whose halves are protected separately).
class ReadDisableBits {
  public:
    ReadDisableBits() = default;
    ReadDisableBits(int bit) : bits_{bit} {}  // NOLINT: a single bit converts implicitly
    // A list of bits, one per block part; an empty list means absent.
    static ReadDisableBits list(std::vector<int> bits) {
        ReadDisableBits r;
        r.is_list_ = !bits.empty();
        r.bits_ = std::move(bits);
        return r;
    }

    bool present() const { return !bits_.empty(); }
    bool is_list() const { return is_list_; }
    // The listed bits in order (one element for a single bit, none when absent).
    const std::vector<int>& bits() const { return bits_; }

    // The RD_DIS mask: every bit when `part` is absent, else only the part's bit of a list
    // (a single bit ignores `part`). 0 when absent or when `part` is out of range.
    std::uint64_t mask(std::optional<int> part = std::nullopt) const {
        if (is_list_ && part) {
            if (*part < 0 || *part >= static_cast<int>(bits_.size())) return 0;
            return bit_mask(bits_[static_cast<std::size_t>(*part)]);
        }
        std::uint64_t m = 0;
        for (int b : bits_) m |= bit_mask(b);
        return m;
    }

    bool operator==(const ReadDisableBits&) const = default;

  private:
    static std::uint64_t bit_mask(int bit) {
        return bit >= 0 && bit < 64 ? std::uint64_t{1} << bit : 0;
    }

    std::vector<int> bits_;
    bool is_list_ = false;
};

}  // namespace orvex
