// BigInt: a signed integer of any size, for field values wider than 64 bits.
#include <algorithm>
#include <bit>

#include "core/fatal_error.h"
#include "efuse/bit_string.h"
#include "efuse/digit_value.h"

namespace orvex {

BigInt::BigInt(std::int64_t value) {
    negative_ = value < 0;
    // Negate in unsigned arithmetic so INT64_MIN is handled.
    std::uint64_t mag =
        negative_ ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
    magnitude_ = {static_cast<std::uint32_t>(mag), static_cast<std::uint32_t>(mag >> 32)};
    trim();
}

BigInt BigInt::from_uint64(std::uint64_t value) {
    BigInt result;
    result.magnitude_ = {static_cast<std::uint32_t>(value),
                         static_cast<std::uint32_t>(value >> 32)};
    result.trim();
    return result;
}

BigInt BigInt::from_digits(std::string_view digits, int base) {
    if (digits.empty()) throw FatalError("Invalid integer: no digits");
    BigInt result;
    for (char c : digits) {
        int d = digit_value(c);
        if (d >= base) {
            throw FatalError("Invalid digit '" + std::string(1, c) + "' for base " +
                             std::to_string(base));
        }
        result.multiply_add(static_cast<std::uint32_t>(base), static_cast<std::uint32_t>(d));
    }
    return result;
}

void BigInt::trim() {
    while (!magnitude_.empty() && magnitude_.back() == 0) magnitude_.pop_back();
    if (magnitude_.empty()) negative_ = false;
}

void BigInt::multiply_add(std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (auto& word : magnitude_) {
        std::uint64_t v = static_cast<std::uint64_t>(word) * factor + carry;
        word = static_cast<std::uint32_t>(v);
        carry = v >> 32;
    }
    if (carry != 0) magnitude_.push_back(static_cast<std::uint32_t>(carry));
    trim();
}

std::size_t BigInt::bit_length() const {
    if (magnitude_.empty()) return 0;
    return 32 * (magnitude_.size() - 1) + std::bit_width(magnitude_.back());
}

bool BigInt::magnitude_bit(std::size_t n) const {
    std::size_t word = n / 32;
    return word < magnitude_.size() && ((magnitude_[word] >> (n % 32)) & 1U) != 0;
}

BigInt BigInt::negated() const {
    BigInt result = *this;
    if (!result.is_zero()) result.negative_ = !negative_;
    return result;
}

bool BigInt::fits_uint64() const {
    return !negative_ && bit_length() <= 64;
}

bool BigInt::fits_int64() const {
    std::size_t bits = bit_length();
    if (bits <= 63) return true;
    // Only -2^63 needs all 64 bits.
    return negative_ && bits == 64 && magnitude_.size() == 2 && magnitude_[0] == 0 &&
           magnitude_[1] == 0x80000000U;
}

std::uint64_t BigInt::to_uint64() const {
    if (!fits_uint64()) throw FatalError("The value " + to_string() + " does not fit in 64 bits");
    std::uint64_t v = 0;
    for (std::size_t i = magnitude_.size(); i-- > 0;) v = (v << 32) | magnitude_[i];
    return v;
}

std::int64_t BigInt::to_int64() const {
    if (!fits_int64()) {
        throw FatalError("The value " + to_string() + " does not fit in a signed 64-bit integer");
    }
    std::uint64_t v = 0;
    for (std::size_t i = magnitude_.size(); i-- > 0;) v = (v << 32) | magnitude_[i];
    return negative_ ? static_cast<std::int64_t>(~v + 1) : static_cast<std::int64_t>(v);
}

std::string BigInt::to_string() const {
    if (magnitude_.empty()) return "0";
    std::vector<std::uint32_t> work = magnitude_;
    std::string digits;
    while (!work.empty()) {
        std::uint64_t rem = 0;
        for (std::size_t i = work.size(); i-- > 0;) {
            std::uint64_t cur = (rem << 32) | work[i];
            work[i] = static_cast<std::uint32_t>(cur / 10);
            rem = cur % 10;
        }
        digits.push_back(static_cast<char>('0' + rem));
        while (!work.empty() && work.back() == 0) work.pop_back();
    }
    if (negative_) digits.push_back('-');
    std::reverse(digits.begin(), digits.end());
    return digits;
}

bool operator<(const BigInt& a, const BigInt& b) {
    if (a.negative_ != b.negative_) return a.negative_;
    // Same sign: compare magnitudes, reversed for negative numbers.
    bool mag_less;
    if (a.magnitude_.size() != b.magnitude_.size()) {
        mag_less = a.magnitude_.size() < b.magnitude_.size();
    } else {
        mag_less = std::lexicographical_compare(a.magnitude_.rbegin(), a.magnitude_.rend(),
                                                b.magnitude_.rbegin(), b.magnitude_.rend());
        if (a.magnitude_ == b.magnitude_) return false;
    }
    return a.negative_ ? !mag_less : mag_less;
}

}  // namespace orvex
