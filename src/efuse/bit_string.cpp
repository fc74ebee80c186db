#include "efuse/bit_string.h"

#include <algorithm>
#include <bit>

#include "core/fatal_error.h"
#include "efuse/digit_value.h"

namespace orvex {
namespace {

// Rounds up: 0 bits take no limb, 64 take one and 65 take two.
std::size_t limb_count(std::size_t bits) {
    return (bits + 63) / 64;
}

}  // namespace

BitString::BitString(std::size_t length) : length_(length), limbs_(limb_count(length), 0) {}

BitString BitString::from_uint(std::uint64_t value, std::size_t length) {
    return from_bigint(BigInt::from_uint64(value), length);
}

BitString BitString::from_int(std::int64_t value, std::size_t length) {
    return from_bigint(BigInt(value), length, true);
}

// A signed value needs room for its sign bit. In 8 bits, 127 fits either way and 128 only
// unsigned; -128 fits because its magnitude is 8 bits long and a power of two, while -129 does
// not.
BitString BitString::from_bigint(const BigInt& value, std::size_t length, bool as_signed) {
    std::size_t bits = value.bit_length();
    bool fits;
    if (!as_signed) {
        fits = !value.is_negative() && bits <= length;
    } else if (!value.is_negative()) {
        fits = bits < length;
    } else {
        // -2^(length-1) is the smallest value in two's complement.
        bool is_power_of_two = bits > 0;
        // The top bit is set by the definition of bit_length(), so only the bits below it need to
        // be zero.
        for (std::size_t i = 0; is_power_of_two && i + 1 < bits; ++i) {
            if (value.magnitude_bit(i)) is_power_of_two = false;
        }
        fits = bits < length || (bits == length && is_power_of_two);
    }
    if (!fits) {
        throw FatalError("The value " + value.to_string() + " does not fit in " +
                         std::to_string(length) + (as_signed ? " signed" : " unsigned") + " bits");
    }
    BitString result(length);
    for (std::size_t i = 0; i < bits; ++i) result.set(i, value.magnitude_bit(i));
    if (value.is_negative()) {
        // Two's complement: invert and add one.
        result = ~result;
        // The carry clears ones upwards until it turns the first zero into a one. For -4 in 4
        // bits: 0100 is inverted to 1011, and adding one gives 1100.
        for (std::size_t i = 0; i < length; ++i) {
            bool was_set = result.test(i);
            result.set(i, !was_set);
            if (!was_set) break;
        }
    }
    return result;
}

// The first word becomes the lowest 32 bits: {1, 2} gives 0x0000000200000001.
BitString BitString::from_words(const std::vector<std::uint32_t>& words) {
    BitString result(32 * words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        result.limbs_[i / 2] |= static_cast<std::uint64_t>(words[i]) << (32 * (i % 2));
    }
    return result;
}

// The first byte becomes the lowest 8 bits: {0x01, 0x02} gives 0x0201.
BitString BitString::from_bytes_address(const Bytes& bytes) {
    BitString result(8 * bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        result.limbs_[i / 8] |= static_cast<std::uint64_t>(bytes[i]) << (8 * (i % 8));
    }
    return result;
}

// The first byte becomes the highest 8 bits: {0x01, 0x02} gives 0x0102.
BitString BitString::from_bytes_raw(const Bytes& bytes) {
    return from_bytes_address(Bytes(bytes.rbegin(), bytes.rend()));
}

// The length follows from the number of digits, leading zeros included: "0x01" has 8 bits and
// "0b01" has 2. A prefix without digits gives an empty string of bits.
BitString BitString::from_text(std::string_view text) {
    if (text.size() < 2 || text[0] != '0' || (text[1] != 'x' && text[1] != 'b')) {
        throw FatalError("Bit string text must start with 0x or 0b: '" + std::string(text) + "'");
    }
    int bits_per_digit = text[1] == 'x' ? 4 : 1;
    int base = text[1] == 'x' ? 16 : 2;
    std::string_view digits = text.substr(2);
    BitString result(digits.size() * bits_per_digit);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        int d = digit_value(digits[i]);
        if (d >= base) {
            throw FatalError("Invalid digit '" + std::string(1, digits[i]) + "' in bit string '" +
                             std::string(text) + "'");
        }
        // Text starts with the highest digit: in "0x1f" the '1' goes to bits 4 to 7 and the 'f' to
        // bits 0 to 3.
        std::size_t low = (digits.size() - 1 - i) * bits_per_digit;
        for (int b = 0; b < bits_per_digit; ++b) result.set(low + b, ((d >> b) & 1) != 0);
    }
    return result;
}

bool BitString::test(std::size_t bit) const {
    if (bit >= length_) {
        throw FatalError("Bit " + std::to_string(bit) + " is outside a " + std::to_string(length_) +
                         "-bit string");
    }
    return ((limbs_[bit / 64] >> (bit % 64)) & 1U) != 0;
}

void BitString::set(std::size_t bit, bool value) {
    if (bit >= length_) {
        throw FatalError("Bit " + std::to_string(bit) + " is outside a " + std::to_string(length_) +
                         "-bit string");
    }
    std::uint64_t mask = std::uint64_t{1} << (bit % 64);
    if (value) {
        limbs_[bit / 64] |= mask;
    } else {
        limbs_[bit / 64] &= ~mask;
    }
}

void BitString::clear_all() {
    std::fill(limbs_.begin(), limbs_.end(), 0);
}

BitString BitString::slice(std::size_t low, std::size_t length) const {
    // Comparing with the remaining length avoids a sum that could wrap, and the first test keeps
    // the subtraction from wrapping. An empty slice at the very end is allowed.
    if (low > length_ || length > length_ - low) {
        throw FatalError("Bits " + std::to_string(low) + ".." + std::to_string(low + length) +
                         " are outside a " + std::to_string(length_) + "-bit string");
    }
    BitString result(length);
    for (std::size_t i = 0; i < length; ++i) {
        if (test(low + i)) result.set(i);
    }
    return result;
}

void BitString::overwrite(std::size_t low, const BitString& bits) {
    if (low > length_ || bits.size() > length_ - low) {
        throw FatalError("Bits " + std::to_string(low) + ".." + std::to_string(low + bits.size()) +
                         " are outside a " + std::to_string(length_) + "-bit string");
    }
    // The bits of this string outside the target range keep their values.
    for (std::size_t i = 0; i < bits.size(); ++i) set(low + i, bits.test(i));
}

bool BitString::any() const {
    return std::any_of(limbs_.begin(), limbs_.end(), [](std::uint64_t l) { return l != 0; });
}

// Counts whole limbs, so a stray bit beyond the length would be counted too; clear_unused_bits()
// prevents that.
std::size_t BitString::count() const {
    std::size_t n = 0;
    for (auto l : limbs_) n += static_cast<std::size_t>(std::popcount(l));
    return n;
}

void BitString::check_same_length(const BitString& other, const char* operation) const {
    if (other.length_ != length_) {
        throw FatalError(std::string("Cannot ") + operation + " bit strings of " +
                         std::to_string(length_) + " and " + std::to_string(other.length_) +
                         " bits");
    }
}

// True when each bit set in the other string is also set here: 0b110 contains 0b010 but not 0b001.
// An all-zero string of the same length is contained in any.
bool BitString::contains(const BitString& other) const {
    check_same_length(other, "compare");
    return (*this & other) == other;
}

BitString& BitString::operator&=(const BitString& other) {
    check_same_length(other, "AND");
    for (std::size_t i = 0; i < limbs_.size(); ++i) limbs_[i] &= other.limbs_[i];
    return *this;
}

BitString& BitString::operator|=(const BitString& other) {
    check_same_length(other, "OR");
    for (std::size_t i = 0; i < limbs_.size(); ++i) limbs_[i] |= other.limbs_[i];
    return *this;
}

BitString BitString::operator&(const BitString& other) const {
    BitString result = *this;
    result &= other;
    return result;
}

BitString BitString::operator|(const BitString& other) const {
    BitString result = *this;
    result |= other;
    return result;
}

BitString BitString::operator~() const {
    BitString result = *this;
    for (auto& l : result.limbs_) l = ~l;
    // Inverting whole limbs also sets the bits beyond the length, which any(), count() and
    // to_uint64() would then take for data.
    result.clear_unused_bits();
    return result;
}

void BitString::clear_unused_bits() {
    // A length that is a multiple of 64 has no unused bits, and its mask would come out as 0 and
    // wipe the last limb. For 10 bits the mask is 0x3ff.
    if (length_ % 64 != 0 && !limbs_.empty()) {
        limbs_.back() &= (std::uint64_t{1} << (length_ % 64)) - 1;
    }
}

// The value decides, not the length: a 256-bit string converts as long as its bits from 64 up are
// zero.
std::uint64_t BitString::to_uint64() const {
    for (std::size_t i = 1; i < limbs_.size(); ++i) {
        if (limbs_[i] != 0) {
            throw FatalError("The value 0x" + hex() + " does not fit in 64 bits");
        }
    }
    return limbs_.empty() ? 0 : limbs_[0];
}

std::int64_t BitString::to_int64() const {
    return to_bigint().to_int64();
}

BigInt BitString::to_biguint() const {
    std::string digits = hex();
    // An empty bit string has no hex digits, which from_digits() would refuse, so it becomes zero
    // here.
    return digits.empty() ? BigInt() : BigInt::from_digits(digits, 16);
}

// Reads the top bit as the sign, so the same bits can give another number than to_biguint():
// 0b1000 is 8 there and -8 here.
BigInt BitString::to_bigint() const {
    if (length_ == 0 || !test(length_ - 1)) return to_biguint();
    // Negative: the magnitude is ~bits + 1, computed one bit wider so -2^(n-1) fits.
    BitString wide(length_ + 1);
    // For 0b1000 the inverse 0111 is placed in five bits as 00111; adding one gives 01000, the
    // magnitude 8.
    wide.overwrite(0, ~*this);
    for (std::size_t i = 0; i < wide.size(); ++i) {
        bool was_set = wide.test(i);
        wide.set(i, !was_set);
        if (!was_set) break;
    }
    return wide.to_biguint().negated();
}

// Lowest byte first, the reverse of from_bytes_address(). A length such as 10 bits rounds up to
// two bytes, with the spare high bits zero.
Bytes BitString::bytes_address() const {
    Bytes out((length_ + 7) / 8);
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<std::uint8_t>(limbs_[i / 8] >> (8 * (i % 8)));
    }
    return out;
}

Bytes BitString::bytes_raw() const {
    Bytes out = bytes_address();
    std::reverse(out.begin(), out.end());
    return out;
}

std::vector<std::uint32_t> BitString::words() const {
    std::vector<std::uint32_t> out((length_ + 31) / 32);
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<std::uint32_t>(limbs_[i / 2] >> (32 * (i % 2)));
    }
    return out;
}

std::string BitString::hex() const {
    static constexpr char kDigits[] = "0123456789abcdef";
    // Rounds up to whole digits, so 10 bits give three; leading zeros are kept and no prefix is
    // added.
    std::size_t n = (length_ + 3) / 4;
    std::string out(n, '0');
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t low = 4 * i;
        // 64 is a multiple of 4, so a digit never straddles two limbs.
        unsigned d = static_cast<unsigned>((limbs_[low / 64] >> (low % 64)) & 0xF);
        out[n - 1 - i] = kDigits[d];
    }
    return out;
}

std::string BitString::bin() const {
    std::string out(length_, '0');
    for (std::size_t i = 0; i < length_; ++i) {
        if (test(i)) out[length_ - 1 - i] = '1';
    }
    return out;
}

// Hex is used only where whole digits match the length, so from_text() restores the same number of
// bits: 5 in five bits is "0b00101", in eight bits "0x05".
std::string BitString::text() const {
    return length_ % 4 == 0 ? "0x" + hex() : "0b" + bin();
}

}  // namespace orvex
