/*
 * Checks a block code of 32 data and 12 check bytes against field arithmetic written out here, so
 * a mistake shared by the encoder and its own checker still shows. Messages are encoded to words,
 * flattened to 44 bytes, and then evaluated as polynomials, verified, stripped, damaged or
 * corrected. Random messages come from fixed seeds, so a failure repeats on the next run.
 */
#include "efuse/coding/reed_solomon.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "core/fatal_error.h"
#include "efuse/coding/words.h"

namespace {

using orvex::FatalError;
using namespace orvex::coding;
using Bytes = std::vector<std::uint8_t>;

// Plain GF(2^8) arithmetic over x^8 + x^4 + x^3 + x^2 + 1, independent of the codec under test.
std::uint8_t gf_mul(std::uint8_t a, std::uint8_t b) {
    unsigned product = 0;
    unsigned aa = a;
    for (; b != 0; b >>= 1) {
        if (b & 1) product ^= aa;
        aa <<= 1;
        // Reducing as soon as bit 8 appears keeps aa within a byte: 0x80 times 2 shifts to 0x100,
        // which reduces to 0x1D.
        if (aa & 0x100) aa ^= 0x11D;
    }
    return static_cast<std::uint8_t>(product);
}

// Value of the codeword polynomial (byte 0 = highest power) at x, by Horner's rule.
std::uint8_t evaluate(const Bytes& codeword, std::uint8_t x) {
    std::uint8_t value = 0;
    for (std::uint8_t coefficient : codeword) value = gf_mul(value, x) ^ coefficient;
    return value;
}

Bytes codeword_of(const Bytes& data) {
    return words_to_bytes(rs_encode_block(data));
}

Bytes random_bytes(std::size_t n, unsigned seed) {
    std::mt19937 generator(seed);
    Bytes bytes(n);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(generator());
    return bytes;
}

TEST(ReedSolomon, CodewordsHaveZeroSyndromesAtTheTwelveRoots) {
    Bytes counting(32);
    for (std::size_t i = 0; i < counting.size(); ++i)
        counting[i] = static_cast<std::uint8_t>(i + 1);
    const std::vector<Bytes> messages = {
        counting,           Bytes(32, 0xFF), Bytes{0x80}, random_bytes(32, 1), random_bytes(32, 2),
        random_bytes(32, 3)};
    for (const Bytes& data : messages) {
        const Bytes codeword = codeword_of(data);
        ASSERT_EQ(codeword.size(), 44u);
        // The comparison covers data.size() bytes, so for the one-byte message it checks a single
        // byte; the other 31 data bytes are padding.
        EXPECT_TRUE(std::equal(data.begin(), data.end(), codeword.begin()))
            << "the data bytes lead the codeword unchanged";
        // Catches an encoder that leaves the check bytes at zero. Data that is itself a multiple
        // of the generator polynomial has zero check bytes, so a message added to the list must
        // not be one.
        EXPECT_NE(Bytes(codeword.begin() + 32, codeword.end()), Bytes(12, 0));
        std::uint8_t root = 1;  // alpha^0
        for (int j = 0; j < 12; ++j) {
            EXPECT_EQ(evaluate(codeword, root), 0) << "syndrome at alpha^" << j;
            // Steps through the powers of alpha = 2: 1, 2, 4 up to 0x80 at j = 7, then 0x1D at j =
            // 8 after the reduction.
            root = gf_mul(root, 2);
        }
        EXPECT_TRUE(rs_codeword_matches(codeword));
    }
}

TEST(ReedSolomon, WordLayoutIsDataWordsThenCheckWordsLeastSignificantByteFirst) {
    Bytes data(32);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(0x10 + i);
    const std::vector<std::uint32_t> words = rs_encode_block(data);
    ASSERT_EQ(words.size(), 11u);
    EXPECT_EQ(words[0], 0x13121110u);
    EXPECT_EQ(words[7], 0x2F2E2D2Cu);
    const RsCheckBytes check = rs_check_bytes(std::span<const std::uint8_t, 32>(data));
    // The byte shifted by 24 is widened first, because it would otherwise promote to int, where
    // 0x80 and above no longer fit after the shift.
    EXPECT_EQ(words[8], std::uint32_t{check[0]} | check[1] << 8 | check[2] << 16 |
                            std::uint32_t{check[3]} << 24);
    EXPECT_EQ(words[10], std::uint32_t{check[8]} | check[9] << 8 | check[10] << 16 |
                             std::uint32_t{check[11]} << 24);
}

TEST(ReedSolomon, ZeroDataGivesZeroCheckWords) {
    EXPECT_EQ(rs_encode_block(Bytes(32, 0)), std::vector<std::uint32_t>(11, 0));
    EXPECT_EQ(rs_encode_block(Bytes{}), std::vector<std::uint32_t>(11, 0));
}

TEST(ReedSolomon, ShortBlocksAreCodedOverAllThirtyTwoBytes) {
    // 24 bytes fill words 0 to 5, so data words 6 and 7 are pure padding, yet the check words must
    // equal those of the padded block.
    Bytes six_words = random_bytes(24, 7);
    Bytes padded = six_words;
    padded.resize(32, 0);
    const std::vector<std::uint32_t> words = rs_encode_block(six_words);
    EXPECT_EQ(words, rs_encode_block(padded));
    EXPECT_EQ(words[6], 0u);
    EXPECT_EQ(words[7], 0u);
}

TEST(ReedSolomon, RefusesMoreThanOneBurnUnit) {
    EXPECT_THROW(rs_encode_block(Bytes(33, 1)), FatalError);
}

TEST(ReedSolomon, AnyChangedByteIsDetected) {
    const Bytes good = codeword_of(random_bytes(32, 11));
    EXPECT_EQ(rs_verify_and_strip(good), Bytes(good.begin(), good.begin() + 32));
    // Covers the first, an inner and the last data byte, then the same for the check bytes, which
    // start at 32.
    for (std::size_t position : {0u, 5u, 31u, 32u, 38u, 43u}) {
        for (std::uint8_t flip : {0x01, 0x80, 0xFF}) {
            Bytes bad = good;
            bad[position] ^= flip;
            EXPECT_FALSE(rs_codeword_matches(bad)) << "byte " << position;
            try {
                rs_verify_and_strip(bad);
                ADD_FAILURE() << "accepted a change of byte " << position;
            } catch (const FatalError& e) {
                EXPECT_STREQ(e.what(), "Error in coding scheme data");
            }
        }
    }
    // Check words left over from other data do not pass either.
    Bytes stale = codeword_of(random_bytes(32, 12));
    // Both blocks are valid alone; only the pairing of one's data with the other's check bytes is
    // wrong.
    std::copy(good.begin() + 32, good.end(), stale.begin() + 32);
    EXPECT_THROW(rs_verify_and_strip(stale), FatalError);
    // A codeword of the wrong length gives false here and no exception.
    EXPECT_FALSE(rs_codeword_matches(Bytes(good.begin(), good.begin() + 40)));
}

TEST(ReedSolomon, CorrectsUpToSixWrongBytes) {
    const Bytes good = codeword_of(random_bytes(32, 21));
    std::array<std::uint8_t, 44> word;
    std::copy(good.begin(), good.end(), word.begin());
    EXPECT_EQ(rs_correct(word).corrected, 0);

    // Twelve check bytes allow 12 / 2 = 6 wrong bytes at unknown places. The positions include
    // both ends of the data and of the check bytes.
    const std::array<std::size_t, 6> positions = {0, 9, 17, 31, 32, 43};
    for (std::size_t errors = 1; errors <= positions.size(); ++errors) {
        // rs_correct repairs the word in place, so it is reset to the good codeword before the
        // next number of errors is planted.
        std::copy(good.begin(), good.end(), word.begin());
        for (std::size_t i = 0; i < errors; ++i) word[positions[i]] ^= 0x5A;
        const RsCorrection result = rs_correct(word);
        EXPECT_TRUE(result.ok) << errors << " errors";
        EXPECT_EQ(result.corrected, static_cast<int>(errors));
        EXPECT_TRUE(std::equal(good.begin(), good.end(), word.begin())) << errors << " errors";
    }
}

}  // namespace
