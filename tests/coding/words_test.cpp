/*
 * Checks the conversion between bytes and 32-bit words, including zero padding.
 */
#include "efuse/coding/words.h"

#include <gtest/gtest.h>

#include "core/fatal_error.h"

namespace {

using namespace orvex::coding;
using Bytes = std::vector<std::uint8_t>;

TEST(Words, PaddedWordsAreLittleEndianAndKeepLongerData) {
    const Bytes two_words = {0x01, 0x02, 0x03, 0x04, 0xAA, 0xBB, 0xCC, 0xDD};
    std::vector<std::uint32_t> expected(8, 0);
    expected[0] = 0x04030201;
    expected[1] = 0xDDCCBBAA;
    EXPECT_EQ(padded_words(two_words, 32), expected);
    EXPECT_EQ(words_to_bytes(expected).size(), 32u);
    // The 32 is a minimum, so 36 bytes stay nine words; six bytes make no whole number of words
    // and are refused.
    EXPECT_EQ(padded_words(Bytes(36, 0x5A), 32).size(), 9u);
    EXPECT_THROW(bytes_to_words(Bytes(6, 0)), orvex::FatalError);
}

}  // namespace
