/*
 * Pins down how BitString and BigInt turn numbers, text, words and byte arrays into one another.
 * The tests mostly go in pairs, building a value one way and reading it back another, so a change
 * to one direction shows up against its partner. A bit string carries its length along with its
 * value, and that length decides the text form, the sign bit and whether a number fits. Values or
 * positions outside the range must raise FatalError instead of being cut.
 */
#include "efuse/bit_string.h"

#include <gtest/gtest.h>

#include "core/fatal_error.h"

namespace orvex {
namespace {

TEST(BitString, TextFormIsHexForWholeNibblesElseBinary) {
    struct Case {
        BitString bits;
        std::string text;
    };
    // The length picks the form, not the value: 7 in four bits is one hex digit, while 5 in three
    // bits must be binary. Leading zeros are kept, so 1 in 32 bits prints eight digits.
    const Case cases[] = {
        {BitString::from_uint(1, 1), "0b1"},
        {BitString::from_uint(7, 4), "0x7"},
        {BitString::from_uint(5, 3), "0b101"},
        {BitString::from_uint(0x15, 5), "0b10101"},
        {BitString::from_uint(0xAB, 8), "0xab"},
        {BitString::from_uint(0x1, 32), "0x00000001"},
        {BitString::from_words({0x04030201, 0xDEADBEEF}), "0xdeadbeef04030201"},
        {BitString(6), "0b000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.bits.text(), c.text);
        EXPECT_EQ(BitString::from_text(c.text), c.bits) << c.text;
    }
}

TEST(BitString, ByteAndWordOrders) {
    // Word 0 is least significant; raw bytes start at the top, address bytes at the bottom.
    BitString bits = BitString::from_words({0x04030201, 0x08070605});
    EXPECT_EQ(bits.bytes_raw(), (Bytes{8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(bits.bytes_address(), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(BitString::from_bytes_address({1, 2, 3, 4, 5, 6, 7, 8}), bits);
    EXPECT_EQ(BitString::from_bytes_raw({8, 7, 6, 5, 4, 3, 2, 1}), bits);
    EXPECT_EQ(bits.words(), (std::vector<std::uint32_t>{0x04030201, 0x08070605}));
    EXPECT_EQ(bits.to_uint64(), 0x0807060504030201ULL);
}

TEST(BitString, SliceOverwriteAndLogic) {
    // Bit 0 is the lowest bit of the first word, so the three words cover bits 0-31, 32-63 and
    // 64-95.
    BitString block = BitString::from_words({0xF0F0F0F0, 0x0000FFFF, 0x80000001});
    EXPECT_EQ(block.slice(4, 8).to_uint64(), 0x0FU);
    // A slice across the 64-bit storage boundary.
    EXPECT_EQ(block.slice(60, 8).to_uint64(), 0x10U);
    // Bit 95 is the last one in the block, the top bit of 0x80000001.
    EXPECT_EQ(block.slice(95, 1).to_uint64(), 1U);

    // Overwriting replaces bits and does not OR them: the low byte of 0x0000FFFF becomes 0xA5,
    // where an OR would have left 0xFF.
    block.overwrite(32, BitString::from_uint(0xA5, 8));
    EXPECT_EQ(block.words()[1], 0x0000FFA5U);

    BitString a = BitString::from_uint(0b1100, 4);
    BitString b = BitString::from_uint(0b1010, 4);
    EXPECT_EQ((a & b).to_uint64(), 0b1000U);
    EXPECT_EQ((a | b).to_uint64(), 0b1110U);
    EXPECT_EQ((~a).to_uint64(), 0b0011U);
    EXPECT_EQ((a | b).count(), 3U);
    EXPECT_TRUE((a | b).contains(a));
    // Bit 1 is set in b but not in a, so a does not cover b.
    EXPECT_FALSE(a.contains(b));
    EXPECT_TRUE(BitString(300).none());
    // Operands of different lengths, here 4 and 5 bits, are refused and not extended.
    EXPECT_THROW(a & BitString(5), FatalError);
    // 90 + 7 = 97 runs one bit past the 96-bit block.
    EXPECT_THROW(block.slice(90, 7), FatalError);
    EXPECT_THROW(block.overwrite(90, BitString(7)), FatalError);
}

TEST(BitString, SignedView) {
    struct Case {
        std::uint64_t raw;
        std::size_t len;
        std::int64_t value;
    };
    // The top bit of the given length is the sign: 0x40 in 7 bits is 64 - 128 = -64, while 0x3F
    // leaves that bit clear and stays 63.
    const Case cases[] = {
        {0x7F, 7, -1}, {0x40, 7, -64}, {0x3F, 7, 63},
        {0x1, 1, -1},  {0, 9, 0},      {0x8000000000000000ULL, 64, INT64_MIN},
    };
    for (const auto& c : cases) {
        BitString bits = BitString::from_uint(c.raw, c.len);
        EXPECT_EQ(bits.to_int64(), c.value) << c.raw;
        EXPECT_EQ(BitString::from_int(c.value, c.len), bits) << c.value;
    }
}

TEST(BitString, ValuesThatDoNotFitAreRefusedNotTruncated) {
    EXPECT_THROW(BitString::from_uint(8, 3), FatalError);
    // Seven signed bits span -64 to 63, so 64 and -65 each miss by one.
    EXPECT_THROW(BitString::from_int(64, 7), FatalError);
    EXPECT_THROW(BitString::from_int(-65, 7), FatalError);
    EXPECT_NO_THROW(BitString::from_int(-64, 7));
    EXPECT_THROW(BitString::from_uint(1, 0), FatalError);

    BitString wide = BitString::from_text("0x1" + std::string(16, '0'));  // 2^64 in 68 bits
    EXPECT_THROW(wide.to_uint64(), FatalError);
    EXPECT_EQ(wide.to_biguint().to_string(), "18446744073709551616");
    // A wide string with a small value still converts.
    EXPECT_EQ(BitString::from_uint(5, 256).to_uint64(), 5U);
}

TEST(BitString, WideValuesRoundTripThroughBigInt) {
    // 256-bit value: all ones.
    BigInt max256 = BigInt::from_digits(std::string(64, 'f'), 16);
    BitString bits = BitString::from_bigint(max256, 256);
    EXPECT_EQ(bits.count(), 256U);
    EXPECT_EQ(bits.to_biguint(), max256);
    // The same 256 ones read as -1 in the signed view and as 2^256 - 1 in the unsigned one.
    EXPECT_EQ(bits.to_bigint(), BigInt(-1));
    EXPECT_EQ(BitString::from_bigint(BigInt(-1), 256, true), bits);
    EXPECT_THROW(BitString::from_bigint(max256, 255), FatalError);

    BigInt big = BigInt::from_digits("123456789012345678901234567890", 10);
    EXPECT_EQ(big.to_string(), "123456789012345678901234567890");
    EXPECT_EQ(BitString::from_bigint(big, 100).to_biguint(), big);
    BigInt negative = big.negated();
    EXPECT_EQ(BitString::from_bigint(negative, 100, true).to_bigint(), negative);
    EXPECT_THROW(BitString::from_bigint(negative, 100), FatalError);  // unsigned view
    // The number lies between 2^96 and 2^97, so its magnitude takes 97 bits and a signed form
    // needs one more for the sign.
    EXPECT_THROW(BitString::from_bigint(big, 97, true), FatalError);
    EXPECT_EQ(negative.to_string(), "-123456789012345678901234567890");
}

TEST(BigInt, ConversionsAndOrder) {
    // The magnitude 2^63 has no positive int64 counterpart, so this value catches a negation done
    // in 64 bits.
    EXPECT_EQ(BigInt(INT64_MIN).to_string(), "-9223372036854775808");
    EXPECT_EQ(BigInt(INT64_MIN).to_int64(), INT64_MIN);
    EXPECT_THROW(BigInt::from_uint64(UINT64_MAX).to_int64(), FatalError);
    EXPECT_EQ(BigInt::from_uint64(UINT64_MAX).to_uint64(), UINT64_MAX);
    EXPECT_THROW(BigInt(-1).to_uint64(), FatalError);
    EXPECT_TRUE(BigInt(-5) < BigInt(-4));
    EXPECT_TRUE(BigInt(-5) < BigInt(0));
    EXPECT_TRUE(BigInt(3) < BigInt::from_digits("100000000000000000000", 10));
    EXPECT_FALSE(BigInt(7) < BigInt(7));
    // 7 * 64 + 7 * 8 + 7 = 511.
    EXPECT_EQ(BigInt::from_digits("777", 8), BigInt(511));
    EXPECT_THROW(BigInt::from_digits("19", 8), FatalError);
    EXPECT_THROW(BigInt::from_digits("", 10), FatalError);
}

}  // namespace
}  // namespace orvex
