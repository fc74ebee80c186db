/*
 * Exercises writing raw bytes or single bits into whole blocks, and burning a custom MAC, on the
 * small test eFuse set over a fake link. A successful call is followed from its printed text
 * through burned_blocks to the words the block then holds. A refused call must leave the pending
 * write bits clear. Every test gets a new fixture, so burned bits do not carry over from one test
 * to the next, but they do stay between calls inside one test.
 */
#include "ops/burn_block_data.h"

#include <gtest/gtest.h>

#include "burn_chip.h"
#include "core/fatal_error.h"
#include "ops/custom_mac.h"

namespace orvex {
namespace {

using testing::BurnEfuses;
using testing::FakeLink;
using testing::LogCapture;

class BlockDataTest : public ::testing::Test {
  protected:
    // Must stay declared before efuses, whose initializer uses it; members are built in the order
    // of declaration.
    std::shared_ptr<FakeLink> link = std::make_shared<FakeLink>();
    BurnEfuses efuses{link};

    // Takes the block's position in burn_block_rows, not the digit in its name: BLOCK3 is an alias
    // of block 5, and BLOCK2 is block 6.
    std::vector<std::uint32_t> words_of(int block) { return efuses.blocks[block]->get_words(); }
    void expect_nothing_staged() {
        for (const auto& bits : efuses.pending()) EXPECT_TRUE(bits.none());
        EXPECT_TRUE(efuses.burned_blocks.empty());
    }
};

// Distinct, rising bytes show up any shift or swap: counting(8) is 01 to 08, and counting(32,
// 0x40) runs from 0x40 to 0x5f.
Bytes counting(std::size_t n, std::uint8_t first = 1) {
    Bytes out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(first + i));
    return out;
}

TEST_F(BlockDataTest, OffsetPadsTheDataToTheBlock) {
    LogCapture log;
    // Four zero bytes go in front of the 8 data bytes and 20 behind, which fills the 32-byte
    // block. The data therefore starts at word 1, and its bytes 01 02 03 04 read as 0x04030201,
    // lowest byte first.
    burn_block_data(efuses, {"BLOCK3"}, {counting(8)}, 4);
    EXPECT_TRUE(
        log.has("[05] BLOCK_USR_DATA       size=32 bytes, offset=04 - > [00 00 00 00 01 "
                "02 03 04 05 06 07 08 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                "00 00 00].\n"));
    EXPECT_TRUE(log.has("Successful.\n"));
    EXPECT_EQ(words_of(5), (std::vector<std::uint32_t>{0, 0x04030201, 0x08070605, 0, 0, 0, 0, 0}));
}

TEST_F(BlockDataTest, SeveralBlocksAreBurnedInOneCycle) {
    LogCapture log;
    burn_block_data(efuses, {"BLOCK_KEY1", "BLOCK2"}, {counting(32), counting(32, 0x40)});
    // BLOCK_KEY1 is block 2 and BLOCK2 is block 6, so the burn order here is the reverse of the
    // order in which they were named.
    EXPECT_EQ(efuses.burned_blocks, (std::vector<int>{6, 2}));
    EXPECT_EQ(words_of(2)[0], 0x04030201U);
    // The last four bytes of the second data set are 5c 5d 5e 5f, which form word 7.
    EXPECT_EQ(words_of(6)[7], 0x5f5e5d5cU);
}

TEST_F(BlockDataTest, BadRequestsFailBeforeAnythingIsStaged) {
    struct Case {
        std::vector<std::string> blocks;
        std::vector<Bytes> data;
        long long offset;
        std::string error;
    };
    // Without an offset the data must fill the block exactly, so 31 and 33 bytes are both refused;
    // padding comes only with an offset, where 4 + 30 = 34 is too long. In the last two rows the
    // first block is fine and the second is not, which shows that all entries are checked before
    // the first one is staged.
    const std::vector<Case> cases = {
        {{"BLOCK3", "BLOCK3"},
         {counting(32), counting(32)},
         0,
         "Found repeated ['BLOCK3'] in the name list."},
        {{"BLOCK3", "BLOCK2"},
         {counting(8), counting(8)},
         4,
         "The 'offset' option is not applicable when a few blocks are passed. With 'offset', "
         "should only one block be used."},
        {{"BLOCK3"}, {counting(8)}, 32, "Invalid offset: the block5 only holds 32 bytes."},
        {{"BLOCK3"},
         {counting(8), counting(8)},
         0,
         "The number of block_name (1) and datafile (2) should be the same."},
        {{"BLOCK3"},
         {counting(31)},
         0,
         "Data does not fit: the block5 size is 32 bytes, data file is 31 bytes, offset 0."},
        {{"BLOCK3"},
         {counting(30)},
         4,
         "Data does not fit: the block5 size is 32 bytes, data file is 34 bytes, offset 4."},
        {{"BLOCK2", "BLOCK3"},
         {counting(32), counting(33)},
         0,
         "Data does not fit: the block5 size is 32 bytes, data file is 33 bytes, offset 0."},
        {{"BLOCK2", "BLOCK99"},
         {counting(32), counting(32)},
         0,
         "Invalid block name 'BLOCK99'. Available block names: ['BLOCK0', 'BLOCK_KEY0', 'BLOCK4', "
         "'BLOCK_KEY1', 'BLOCK5', 'BLOCK_KEY2', 'BLOCK6', 'BLOCK_KEY3', 'BLOCK7', "
         "'BLOCK_USR_DATA', 'BLOCK3', 'BLOCK2']"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        LogCapture log;
        try {
            burn_block_data(efuses, c.blocks, c.data, c.offset);
            ADD_FAILURE();
        } catch (const FatalError& e) {
            EXPECT_EQ(e.what(), c.error);
        }
        // Checked after each case, since all of them share one eFuse set and a leftover bit would
        // spoil the next.
        expect_nothing_staged();
    }
}

TEST_F(BlockDataTest, BurnBitDrawsTheRulerAndSetsTheBits) {
    LogCapture log;
    burn_bit(efuses, "BLOCK3", {0, 255});
    const std::string text = log.text();
    // The ruler and the number line up: "[255]", 56 dots and "[0]" make 64 characters, one for
    // each hex digit of 256 bits. The highest bit is printed first, so bit 255 gives the leading 8
    // and bit 0 the final 1, while in the register words bit 255 is the top bit of word 7.
    EXPECT_EQ(text.substr(0, text.find("\nCheck all")),
              "bit_number:   [255]" + std::string(56, '.') + "[0]\n" + "BLOCK 5   : 0x8" +
                  std::string(62, '0') + "1\n" +
                  "BLOCK_USR_DATA  (BLOCK3          ) [5 ] regs_to_write: 00000001 00000000 "
                  "00000000 00000000 00000000 00000000 00000000 80000000\n");
    EXPECT_EQ(words_of(5), (std::vector<std::uint32_t>{1, 0, 0, 0, 0, 0, 0, 0x80000000}));
    EXPECT_TRUE(log.has("Successful.\n"));

    // Just past either end of the range. Bit 3 in the same list is valid but must not stay staged.
    // BLOCK3 is already burned by now, yet the range error is the one reported.
    for (long long bad : {256LL, -1LL}) {
        try {
            burn_bit(efuses, "BLOCK3", {3, bad});
            ADD_FAILURE();
        } catch (const FatalError& e) {
            EXPECT_STREQ(e.what(), "BLOCK3 has bit_number in [0..255]");
        }
    }
    EXPECT_THROW(burn_bit(efuses, "BLOCK_NONE", {1}), FatalError);
    for (const auto& bits : efuses.pending()) EXPECT_TRUE(bits.none());
}

// Reed-Solomon check data is computed over the whole block, so adding even one bit later would no
// longer match it. Bit 1 is still 0 here and is refused all the same.
TEST_F(BlockDataTest, SecondWriteIntoACodedBlockIsRefused) {
    burn_bit(efuses, "BLOCK3", {0});
    LogCapture log;
    try {
        burn_bit(efuses, "BLOCK3", {1});
        ADD_FAILURE();
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(),
                     "\tBurn into BLOCK_USR_DATA is forbidden (RS coding scheme does not allow "
                     "this).");
    }
    EXPECT_EQ(efuses.burned_blocks, (std::vector<int>{5}));
}

TEST_F(BlockDataTest, CustomMacBytesAreStagedAndShownAfterTheBurn) {
    bool shown = false;
    LogCapture log;
    // The callback reads the MAC back from the set, so it has to run after the burn and the
    // re-read; before them the field would not hold these bytes.
    burn_custom_mac(efuses, Bytes{0xaa, 0xcd, 0xef, 0x01, 0x02, 0x03}, [&] {
        shown = true;
        EXPECT_EQ(efuses["CUSTOM_MAC"].get(), EfuseValue(std::string("aa cd ef 01 02 03")));
    });
    EXPECT_TRUE(shown);
    EXPECT_TRUE(log.has("Successful.\n"));

    // In batch mode nothing is shown until the final burn.
    efuses.use_batch_mode();
    // Cleared because the first burn set it; otherwise the last check could not tell whether the
    // callback ran again.
    shown = false;
    burn_custom_mac(efuses, Bytes{0xaa, 0xcd, 0xef, 0x01, 0x02, 0x03}, [&] { shown = true; });
    EXPECT_FALSE(shown);
}

}  // namespace
}  // namespace orvex
