#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvex {

using Bytes = std::vector<std::uint8_t>;

// A signed integer of any width (sign and magnitude). Field values can be wider than 64 bits, so
// parsed numbers and wide field views use this type instead of a machine integer.
class BigInt {
  public:
    BigInt() = default;
    BigInt(std::int64_t value);  // NOLINT: implicit on purpose, small literals read naturally
    static BigInt from_uint64(std::uint64_t value);
    // Digits without prefix or sign in base 2, 8, 10 or 16; every character must be a digit.
    static BigInt from_digits(std::string_view digits, int base);

    bool is_zero() const { return magnitude_.empty(); }
    bool is_negative() const { return negative_; }
    // Number of bits of the magnitude (0 for zero).
    std::size_t bit_length() const;
    bool magnitude_bit(std::size_t n) const;
    BigInt negated() const;

    bool fits_uint64() const;
    bool fits_int64() const;
    // Throw FatalError when the value does not fit.
    std::uint64_t to_uint64() const;
    std::int64_t to_int64() const;

    // Decimal text with a leading "-" for negative values.
    std::string to_string() const;

    friend bool operator==(const BigInt& a, const BigInt& b) = default;
    friend bool operator<(const BigInt& a, const BigInt& b);

  private:
    void trim();
    void multiply_add(std::uint32_t factor, std::uint32_t addend);

    bool negative_ = false;
    std::vector<std::uint32_t> magnitude_;  // least significant word first, no leading zeros
};

// A fixed-length sequence of bits. Bit 0 is the least significant bit: the string, read as an
// unsigned number, is the sum of bit k times 2^k. Texts list the bits most significant first.
// No operation truncates a value silently: conversions that do not fit throw FatalError.
class BitString {
  public:
    BitString() = default;
    // `length` zero bits.
    explicit BitString(std::size_t length);

    // The value in `length` bits, unsigned or two's complement (from_int, as_signed); FatalError
    // when it does not fit: 0 <= value < 2^length, or -2^(length-1) <= value < 2^(length-1).
    static BitString from_uint(std::uint64_t value, std::size_t length);
    static BitString from_int(std::int64_t value, std::size_t length);
    static BitString from_bigint(const BigInt& value, std::size_t length, bool as_signed = false);
    // Words with word 0 least significant; the length is 32 bits per word.
    static BitString from_words(const std::vector<std::uint32_t>& words);
    // Bytes most significant first (raw order) or lowest address first (address order).
    static BitString from_bytes_raw(const Bytes& bytes);
    static BitString from_bytes_address(const Bytes& bytes);
    // "0x" hexadecimal (4 bits per digit) or "0b" binary text, most significant digit first.
    static BitString from_text(std::string_view text);

    std::size_t size() const { return length_; }
    bool empty() const { return length_ == 0; }

    bool test(std::size_t bit) const;
    void set(std::size_t bit, bool value = true);
    void clear_all();

    // Bits [low, low + length).
    BitString slice(std::size_t low, std::size_t length) const;
    // Overwrites bits [low, low + bits.size()) with `bits`.
    void overwrite(std::size_t low, const BitString& bits);

    bool any() const;
    bool none() const { return !any(); }
    std::size_t count() const;
    // True when every set bit of `other` is set here (lengths must match).
    bool contains(const BitString& other) const;

    BitString operator&(const BitString& other) const;
    BitString operator|(const BitString& other) const;
    BitString operator~() const;
    BitString& operator&=(const BitString& other);
    BitString& operator|=(const BitString& other);
    friend bool operator==(const BitString& a, const BitString& b) = default;

    // Integer views. to_uint64/to_int64 throw FatalError when the value does not fit.
    std::uint64_t to_uint64() const;
    std::int64_t to_int64() const;
    BigInt to_biguint() const;
    BigInt to_bigint() const;  // two's complement

    // Bytes of the value; a length that is not a multiple of 8 gets zero bits added at the top.
    Bytes bytes_raw() const;
    Bytes bytes_address() const;
    // 32-bit words, word 0 least significant.
    std::vector<std::uint32_t> words() const;

    // Lowercase hexadecimal digits (one per 4 bits, rounded up) and binary digits, no prefix.
    std::string hex() const;
    std::string bin() const;
    // "0x" + hex() when the length is a multiple of 4, else "0b" + bin().
    std::string text() const;

  private:
    void check_same_length(const BitString& other, const char* operation) const;
    void clear_unused_bits();

    std::size_t length_ = 0;
    std::vector<std::uint64_t> limbs_;  // least significant first; unused top bits stay zero
};

}  // namespace orvex
