/*
 * Implements a signed integer of unbounded size and a bit string of fixed length, with the
 * conversions between them, numbers, bytes, words and text. BigInt keeps a sign and 32-bit words,
 * lowest first; BitString keeps 64-bit limbs, also lowest first, with bit 0 the lowest bit of the
 * first limb. Values enter a BitString through a range check against its length, and mismatched
 * lengths or bits out of range raise FatalError. Both types rest on a normal form: BigInt has no
 * zero word at the top, and BitString keeps the unused bits of its last limb at zero.
 */
#include "efuse/bit_string.h"

#include <algorithm>
#include <bit>

#include "core/fatal_error.h"

namespace orvex {
namespace {

// Gives 99 for a character that is no hex digit, so the callers' single test against the base
// refuses it along with digits too large, such as '2' in base 2.
int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

// Rounds up: 0 bits take no limb, 64 take one and 65 take two.
std::size_t limb_count(std::size_t bits) {
    return (bits + 63) / 64;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// BigInt

BigInt::BigInt(std::int64_t value) {
    negative_ = value < 0;
    // Negate in unsigned arithmetic so INT64_MIN is handled.
    std::uint64_t mag =
        negative_ ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
    // The high word is zero for small values; trim() drops it, so 5 is held as one word and 0 as
    // none.
    magnitude_ = {static_cast<std::uint32_t>(mag), static_cast<std::uint32_t>(mag >> 32)};
    trim();
}

// Takes values from 2^63 up, which the signed constructor would receive as negative.
BigInt BigInt::from_uint64(std::uint64_t value) {
    BigInt result;
    result.magnitude_ = {static_cast<std::uint32_t>(value),
                         static_cast<std::uint32_t>(value >> 32)};
    result.trim();
    return result;
}

// Each digit multiplies the value so far by the base and adds itself: "1f" in base 16 gives 1,
// then 1 * 16 + 15 = 31. A sign or a blank is refused, since its digit value is 99.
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

// Must run after each change that can leave a zero word on top: bit_length() and operator< judge
// by the number of words. It also keeps zero from being negative.
void BigInt::trim() {
    while (!magnitude_.empty() && magnitude_.back() == 0) magnitude_.pop_back();
    if (magnitude_.empty()) negative_ = false;
}

// Multiplies the magnitude by the factor and adds the addend, leaving the sign alone. The
// intermediate cannot overflow, as (2^32 - 1)^2 + (2^32 - 1) is below 2^64, and the carry stays
// within 32 bits. For zero the loop has no words to visit, and a non-zero addend becomes the first
// one.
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

// Counts the bits of the magnitude without the sign: the words {0, 1} give 32 + 1 = 33.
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
    // Zero is left as it is, because a negative zero would sort below zero in operator<.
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
    // Negating in unsigned arithmetic turns the magnitude 2^63 into the bit pattern of INT64_MIN
    // without a signed overflow.
    return negative_ ? static_cast<std::int64_t>(~v + 1) : static_cast<std::int64_t>(v);
}

// Divides by ten over and over, and each remainder is the next decimal digit from the right. 42
// leaves 2, then 4, so the digits are collected as "24" and reversed at the end.
std::string BigInt::to_string() const {
    if (magnitude_.empty()) return "0";
    std::vector<std::uint32_t> work = magnitude_;
    std::string digits;
    while (!work.empty()) {
        std::uint64_t rem = 0;
        for (std::size_t i = work.size(); i-- > 0;) {
            // The remainder is at most 9, so the quotient of this step fits in 32 bits again.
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
        // Reverse iterators compare from the highest word down, where the first difference
        // decides.
        mag_less = std::lexicographical_compare(a.magnitude_.rbegin(), a.magnitude_.rend(),
                                                b.magnitude_.rbegin(), b.magnitude_.rend());
        // Equal values have to leave here: the reversal below would otherwise report -5 < -5 as
        // true.
        if (a.magnitude_ == b.magnitude_) return false;
    }
    return a.negative_ ? !mag_less : mag_less;
}

// ---------------------------------------------------------------------------------------------
// BitString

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
