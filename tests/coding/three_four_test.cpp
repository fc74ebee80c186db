#include "efuse/coding/three_four.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <vector>

#include "core/fatal_error.h"
#include "core/log.h"
#include "efuse/coding/words.h"
#include "support/log_capture.h"

namespace {

using orvex::FatalError;
using namespace orvex::coding;
using Bytes = std::vector<std::uint8_t>;

Bytes counting_block() {
    Bytes data(24);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i);
    return data;
}

TEST(ThreeFour, GroupCheckBytes) {
    struct Case {
        std::array<std::uint8_t, 6> group;
        std::uint8_t xor_byte, weighted_bits;
    };
    // For 1 to 6 the bit counts are 1, 1, 2, 1, 2, 2, so the weighted sum is 1 + 2 + 6 + 4 + 10 +
    // 12 = 35. Six 0xFF bytes give 8 * 21 = 168.
    const Case cases[] = {
        {{1, 2, 3, 4, 5, 6}, 0x07, 35},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0x00, 168},
        {{0, 0, 0, 0, 0, 0}, 0x00, 0},
        {{0, 0, 0, 0, 0, 0x80}, 0x80, 6},  // weight follows the byte's place in the group
    };
    for (const Case& c : cases) {
        const auto check = c34_check_bytes(c.group);
        EXPECT_EQ(check[0], c.xor_byte);
        EXPECT_EQ(check[1], c.weighted_bits);
    }
}

TEST(ThreeFour, EncodesTheCountingBlock) {
    // Group 0 is 00 to 05: its XOR is 0x01 and its weighted count 30 = 0x1E, which follow bytes 04
    // and 05 in word 1.
    const std::vector<std::uint32_t> expected = {0x03020100, 0x1E010504, 0x09080706, 0x2F010B0A,
                                                 0x0F0E0D0C, 0x32011110, 0x15141312, 0x41011716};
    EXPECT_EQ(c34_encode_block(counting_block()), expected);
    EXPECT_EQ(c34_encode_block(Bytes(24, 0)), std::vector<std::uint32_t>(8, 0));
}

TEST(ThreeFour, TakesExactlyTwentyFourBytes) {
    for (std::size_t length : {0u, 23u, 25u, 32u}) {
        try {
            c34_encode_block(Bytes(length, 1));
            ADD_FAILURE() << "accepted " << length << " bytes";
        } catch (const FatalError& e) {
            EXPECT_STREQ(e.what(), "Should take 24 bytes for 3/4 encoding.");
        }
    }
}

TEST(ThreeFour, VerifyStripsCheckBytesOfGoodData) {
    const Bytes coded = words_to_bytes(c34_encode_block(counting_block()));
    EXPECT_EQ(c34_verify_and_strip(coded), counting_block());
}

TEST(ThreeFour, VerifyReportsTheHighestBadGroup) {
    Bytes coded = words_to_bytes(c34_encode_block(counting_block()));
    coded[7] = 0;      // weighted count of group 0 (30)
    coded[8] ^= 0x01;  // a data bit of group 1 (bytes 06..0B: X 0x01, S 47)
    std::string printed;
    {
        orvex::testing::LogCapture log;
        try {
            c34_verify_and_strip(coded);
            ADD_FAILURE() << "accepted bad check bytes";
        } catch (const FatalError& e) {
            EXPECT_STREQ(e.what(), "Error in coding scheme data");
        }
        printed = log.text();
    }
    // Group 1 now holds 07 07 08 09 0A 0B: XOR 0x00, weighted count 3+2*3+3+4*2+5*2+6*3 = 48.
    EXPECT_EQ(printed, "xor_res 0 1 mul_res 48 47\n");

    EXPECT_THROW(c34_verify_and_strip(Bytes(24, 0)), FatalError);
}

TEST(ThreeFour, ChunksAreComparedFromTheMostSignificantEnd) {
    // A chunk conflicts only if both sides hold data and differ; an empty side leaves it writable.
    Bytes burned(24, 0), pending(24, 0);
    burned[20] = 0x11;  // chunk 0 (bytes 18..23): same data pending
    pending[20] = 0x11;
    burned[12] = 0x01;  // chunk 1 (bytes 12..17): different data pending
    pending[13] = 0x02;
    burned[6] = 0x40;   // chunk 2 (bytes 6..11): nothing pending
    pending[0] = 0xFF;  // chunk 3 (bytes 0..5): empty block part
    EXPECT_EQ(c34_compare_chunks(burned, pending),
              (std::vector<C34Chunk>{C34Chunk::Same, C34Chunk::Conflict, C34Chunk::Writable,
                                     C34Chunk::Writable}));
    EXPECT_THROW(c34_compare_chunks(Bytes(24, 0), Bytes(18, 0)), FatalError);
}

}  // namespace
