/*
 * Drives one eFuse block at a time through its life on a fake link: read, save of pending data,
 * check against what is burned, coding into program words, burn and read-back. A test puts
 * register values into the link's memory before it builds the set, because the constructor already
 * reads the blocks. Pending data waits in write_bits, which the check may reduce, a good burn
 * clears and a failed one keeps. What happened is then judged by the link's recorded accesses, the
 * set's list of burned blocks and the captured log.
 */
#include <gtest/gtest.h>

#include "core/fatal_error.h"
#include "efuse/model/efuse_block_base.h"
#include "fake_chip.h"

namespace orvex {
namespace {

using testing::FakeLink;
using testing::LogCapture;
using testing::PGM_BASE;
using testing::RegAccess;
using testing::TestEfuses;

// The scheme numbers handed to the set's constructor. They are a separate choice from BlockCoding:
// the classic coding runs here with both NONE and C34.
constexpr int RS = 4;
constexpr int NONE = 0;
constexpr int C34 = 1;

// A classic-style chip: BLOCK0 of 7 words and one 8-word block at 0x1100 with its own program
// registers at 0x2100.
std::vector<BlockDefinition> classic_rows() {
    return {
        {"BLOCK0", {}, 0, 0x1000, 0x2000, std::nullopt, ReadDisableBits(), 7, std::nullopt},
        {"BLOCK1", {"flash_encryption"}, 1, 0x1100, 0x2100, 7, ReadDisableBits(0), 8, std::nullopt},
    };
}

// Both fields share word 0 of BLOCK0 without overlapping: WR_DIS takes bits 0 to 15 and RD_DIS
// bits 16 to 19.
std::vector<Field> classic_records() {
    return {testing::record("WR_DIS", 0, 0, 0, 16, "uint:16"),
            testing::record("RD_DIS", 0, 0, 16, 4, "uint:4", 0)};
}

// Builds zeroed data in address order with a few bytes set, so index 0 is the lowest byte of the
// first word. With size 24, {23, 0x80} lands in the top byte of word 5 and makes it 0x80000000. An
// index must be below size, as nothing checks it here.
Bytes bytes_with(std::size_t size,
                 std::initializer_list<std::pair<std::size_t, std::uint8_t>> set) {
    Bytes b(size, 0);
    for (auto [i, v] : set) b[i] = v;
    return b;
}

// The length in bytes is the word count times four, cut to three quarters under the 3/4 scheme: 7
// words give 28 for BLOCK0, and the 8 words of BLOCK1 give 32 uncoded but 24 coded.
TEST(BlockLength, FollowsTheCodingScheme) {
    auto link = std::make_shared<FakeLink>();
    TestEfuses c34(link, C34, BlockCoding::Classic, classic_rows(), classic_records());
    EXPECT_EQ(c34.blocks[0]->get_block_len(), 28);  // BLOCK0 is never coded
    EXPECT_EQ(c34.blocks[1]->get_block_len(), 24);
    // Only the six data words of the 3/4 block were read.
    int block1_reads = 0;
    // No read is asked for in this test, so the accesses counted are those the constructor made.
    // The address window keeps the BLOCK0 reads at 0x1000 out of the count.
    for (const auto& a : link->accesses) {
        if (a.op == 'r' && a.addr >= 0x1100 && a.addr < 0x1200) ++block1_reads;
    }
    EXPECT_EQ(block1_reads, 6);

    TestEfuses none(std::make_shared<FakeLink>(), NONE, BlockCoding::Classic, classic_rows(),
                    classic_records());
    EXPECT_EQ(none.blocks[1]->get_block_len(), 32);

    // The scheme is judged while the set is being built, so the construction itself has to stand
    // inside the try.
    try {
        TestEfuses repeat(std::make_shared<FakeLink>(), 2, BlockCoding::Classic, classic_rows(),
                          classic_records());
        FAIL() << "no error";
    } catch (const FatalError& e) {
        EXPECT_EQ(std::string(e.what()), "Coding scheme (2) not supported");
    }
}

// The same block is seen in two orders: get_raw() starts with the highest byte, while the debug
// line prints the words from the lowest address up. 0x111C is the eighth and last word (0x1100 + 4
// * 7), so its top byte 0xAA comes first in get_raw() and its word comes last in the log.
TEST(BlockRead, WordsInAddressOrderAndDebugPrint) {
    auto link = std::make_shared<FakeLink>();
    link->mem[0x1100] = 0x11223344;
    link->mem[0x111C] = 0xAABBCCDD;
    TestEfuses efuses(link);
    efuses.debug = true;
    EfuseBlockBase& key = *efuses.blocks[1];
    EXPECT_EQ(key.get_raw().front(), 0xAA);
    EXPECT_EQ(key.get_raw().back(), 0x44);
    LogCapture log;
    // The set was built before debug was switched on, so this explicit read is needed to get the
    // line.
    key.read();
    EXPECT_EQ(log.text(),
              "BLOCK_KEY0      (BLOCK4          ) [1 ] read_regs: 11223344 00000000 00000000 "
              "00000000 00000000 00000000 00000000 aabbccdd\n");
}

// One row of the check table: what the chip holds, what is about to be burned, and what must be
// left pending afterwards. An empty error means that the check must return normally, and force is
// copied into force_write_always.
struct CheckCase {
    const char* name;
    int scheme;
    int block;
    Bytes burned;   // address order
    Bytes pending;  // address order
    std::optional<bool> force;
    Bytes pending_after;
    std::string log;
    std::string error;
};

// Under Reed-Solomon a written block takes no new bits, as its check words were computed for the
// old data. The check therefore either drops pending data that adds nothing or refuses it, and a
// refusal leaves the pending data in place.
TEST(BlockCheck, PendingDataAgainstBurnedData) {
    // Values are printed highest byte first, so byte 0 shows up as the last two digits: 62 zeros
    // and two digits make the 64 digits of 32 bytes.
    const std::string rs_head = "[01] BLOCK_KEY0           is not empty\n\t(written ): 0x" +
                                std::string(62, '0') + "01\n\t(to write): 0x" +
                                std::string(62, '0') + "02\n";
    const std::string rs_refusal =
        "\tBurn into BLOCK_KEY0 is forbidden (RS coding scheme does not allow this).";
    // The three values cover the overlaps: 2 over 1 needs a bit that is not burned, while 2 over 3
    // asks for nothing new because 3 already contains bit 1.
    const Bytes b1 = bytes_with(32, {{0, 1}});
    const Bytes b2 = bytes_with(32, {{0, 2}});
    const Bytes b3 = bytes_with(32, {{0, 3}});
    const Bytes zero32(32, 0);
    const CheckCase cases[] = {
        {"empty block keeps the data", RS, 1, zero32, b1, std::nullopt, b1,
         "[01] BLOCK_KEY0           is empty, will burn the new value\n", ""},
        {"same data is dropped", RS, 1, b1, b1, std::nullopt, zero32,
         "[01] BLOCK_KEY0           is already written the same value, continue with "
         "EMPTY_BLOCK\n",
         ""},
        {"RS refuses new bits in a written block", RS, 1, b1, b2, std::nullopt, b2,
         rs_head + "\t(coding scheme = RS)\n", rs_refusal},
        {"RS refusal can be forced", RS, 1, b1, b2, true, b2,
         rs_head + "\t(coding scheme = RS)\n" + rs_refusal +
             " Skipped because '--force-write-always' option.\n",
         ""},
        {"bits already set are dropped", RS, 1, b3, b2, std::nullopt, zero32,
         "[01] BLOCK_KEY0           is not empty\n\t(written ): 0x" + std::string(62, '0') +
             "03\n\t(to write): 0x" + std::string(62, '0') +
             "02\n\tAll wr_data bits are set in the written block, continue with EMPTY_BLOCK.\n",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto link = std::make_shared<FakeLink>();
        // The burned bytes have to be in memory before the set is built, since the check compares
        // with what was read then.
        auto words = BitString::from_bytes_address(c.burned).words();
        for (std::size_t i = 0; i < words.size(); ++i) link->mem[0x1100 + 4 * i] = words[i];
        TestEfuses efuses(link, c.scheme);
        efuses.force_write_always = c.force;
        efuses.blocks[c.block]->save(c.pending);
        // Capturing starts after the set is built and the data saved, so the exact comparison
        // below sees the check's own output.
        LogCapture log;
        std::string error;
        try {
            efuses.blocks[c.block]->check_wr_data();
        } catch (const FatalError& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(log.text(), c.log);
        EXPECT_EQ(efuses.blocks[c.block]->write_bits.bytes_address(), c.pending_after);
    }
}

// The 3/4 scheme codes every six bytes on their own, so the check judges each of the four chunks
// of a 24-byte block separately. A chunk may be new while its neighbour is already written.
TEST(BlockCheck, ThreeFourChunksFromTheTop) {
    // Chunk [0] is bytes 18-23, chunk [3] bytes 0-5.
    auto make = [](Bytes burned) {
        auto link = std::make_shared<FakeLink>();
        auto words = BitString::from_bytes_address(burned).words();
        for (std::size_t i = 0; i < words.size(); ++i) link->mem[0x1100 + 4 * i] = words[i];
        return std::make_unique<TestEfuses>(link, C34, BlockCoding::Classic, classic_rows(),
                                            classic_records());
    };
    {
        // Chunk [0] repeats what is burned, chunk [3] is new: the repeat is dropped.
        auto efuses = make(bytes_with(24, {{20, 0x5A}}));
        EfuseBlockBase& blk = *efuses->blocks[1];
        // Byte 20 repeats the burned 0x5A, and byte 1 falls into a chunk that is still blank.
        // After the check byte 20 is cleared and byte 1 stays pending.
        blk.save(bytes_with(24, {{20, 0x5A}, {1, 0x01}}));
        LogCapture log;
        blk.check_wr_data();
        EXPECT_TRUE(
            log.has("\t(coding scheme = 3/4)\n\twritten chunk [0] and wr_chunk are not "
                    "empty. wr_chunk == rd_chunk. Continue with empty chunk.\n"));
        EXPECT_EQ(blk.write_bits.bytes_address(), bytes_with(24, {{1, 0x01}}));
    }
    {
        // Chunk [3] holds different data: refused.
        auto efuses = make(bytes_with(24, {{0, 0x01}}));
        EfuseBlockBase& blk = *efuses->blocks[1];
        blk.save(bytes_with(24, {{0, 0x02}}));
        LogCapture log;
        try {
            blk.check_wr_data();
            FAIL() << "no error";
        } catch (const FatalError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "\tBurn into BLOCK1 is forbidden (3/4 coding scheme does not allow this).");
        }
        // A chunk is six bytes, hence the twelve hex digits. The two values are shown before the
        // error is thrown, so the log holds them even though the check fails.
        EXPECT_TRUE(
            log.has("\twritten chunk [3] and wr_chunk are not empty. wr_chunk != "
                    "rd_chunk. Can not burn.\n\twritten  0x000000000001\n\tto write "
                    "0x000000000002\n"));
    }
    {
        // No coding: bits are simply added.
        auto link = std::make_shared<FakeLink>();
        // The burned 1 and pending 2 are the same pair that the coded schemes refuse. With no
        // check data to spoil, the 2 stays pending and nothing is thrown.
        link->mem[0x1100] = 1;
        TestEfuses none(link, NONE, BlockCoding::Classic, classic_rows(), classic_records());
        none.blocks[1]->save(bytes_with(32, {{0, 2}}));
        LogCapture log;
        none.blocks[1]->check_wr_data();
        EXPECT_TRUE(log.has("\t(coding scheme = NONE)\n"));
        EXPECT_EQ(none.blocks[1]->write_bits.bytes_address(), bytes_with(32, {{0, 2}}));
    }
}

// Data shorter than the block is refused just like data that is too long would be expected to be:
// 31 bytes do not go into a 32-byte block. Accepted saves add up instead of replacing each other,
// so 1 and then 2 leave 3 pending.
TEST(BlockSave, DataMustFitTheBlock) {
    TestEfuses efuses(std::make_shared<FakeLink>());
    try {
        efuses.blocks[1]->save(Bytes(31, 1));
        FAIL() << "no error";
    } catch (const FatalError& e) {
        EXPECT_EQ(std::string(e.what()), "Data does not fit: block1 size 32 bytes, data 31 bytes");
    }
    efuses.blocks[1]->save(bytes_with(32, {{0, 1}}));
    efuses.blocks[1]->save(bytes_with(32, {{0, 2}}));
    EXPECT_EQ(efuses.blocks[1]->write_bits.bytes_address(), bytes_with(32, {{0, 3}}));
}

// The exact register writes of a burn. The recorded accesses are cleared before each burn, so that
// reads and writes made earlier do not count.
TEST(BlockBurn, ReedSolomonProgramWords) {
    auto link = std::make_shared<FakeLink>();
    TestEfuses efuses(link);
    // BLOCK0 (6 words): plain words padded to 8, no check words written.
    efuses.blocks[0]->save(bytes_with(24, {{0, 0x01}, {23, 0x80}}));
    link->accesses.clear();
    LogCapture log;
    efuses.blocks[0]->burn();
    std::vector<RegAccess> expected;
    const std::uint32_t block0_words[] = {1, 0, 0, 0, 0, 0x80000000, 0, 0};
    for (int i = 0; i < 8; ++i) expected.push_back({'w', PGM_BASE + 4 * i, block0_words[i]});
    EXPECT_EQ(link->writes(), expected);
    EXPECT_EQ(log.text(), "BURN BLOCK0  - OK (write block == read block)\n");
    EXPECT_TRUE(efuses.blocks[0]->write_bits.none());

    // A key block: 8 data words and 3 check words at consecutive registers.
    efuses.blocks[1]->save(bytes_with(32, {{4, 0xFF}}));
    link->accesses.clear();
    efuses.blocks[1]->burn();
    auto writes = link->writes();
    // Eight data words plus three check words. Byte 4 of the data is the lowest byte of word 1,
    // which is why writes[1] is 0xFF; the check words are only required not to be all zero.
    ASSERT_EQ(writes.size(), 11U);
    for (std::size_t i = 0; i < writes.size(); ++i) {
        EXPECT_EQ(writes[i].addr, PGM_BASE + 4 * i);
    }
    EXPECT_EQ(writes[1].value, 0xFFU);
    EXPECT_NE(writes[8].value | writes[9].value | writes[10].value, 0U);
    EXPECT_EQ(efuses.burned_blocks, (std::vector<int>{0, 1}));
    // Two burns that succeed at the first attempt make two times six reads.
    EXPECT_EQ(efuses.reads, 12);  // the program's own read, then five, per attempt
}

// The program words are compared without burning. The top bit of the last data byte marks where
// the data ends: with 2 words it is in word 1 and words 2 to 7 are padding, with 9 words it is in
// word 8 and nothing is added. The classic shape keeps its 7 words unpadded.
TEST(BlockBurn, PlainBlock0WordsByChipShape) {
    // BLOCK0 is never coded: short ones are padded to the 32-byte burn unit, longer ones kept.
    struct Case {
        int words;
        BlockCoding coding;
        std::size_t program_words;
    };
    const Case cases[] = {
        {2, BlockCoding::ReedSolomon, 8},
        {6, BlockCoding::ReedSolomon, 8},
        {9, BlockCoding::ReedSolomon, 9},
        {7, BlockCoding::Classic, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        std::vector<BlockDefinition> rows = {{"BLOCK0",
                                              {},
                                              0,
                                              0x1000,
                                              0x2000,
                                              std::nullopt,
                                              ReadDisableBits(),
                                              c.words,
                                              std::nullopt}};
        // The scheme number has to go with the coding. WR_DIS is the single record because it lies
        // in word 0, which even the 2-word BLOCK0 has.
        TestEfuses efuses(std::make_shared<FakeLink>(),
                          c.coding == BlockCoding::Classic ? NONE : RS, c.coding, rows,
                          {testing::record("WR_DIS", 0, 0, 0, 32, "uint:32")});
        Bytes data(4 * c.words, 0);
        data.front() = 0x01;
        data.back() = 0x80;
        efuses.blocks[0]->save(data);
        std::vector<std::uint32_t> expected(c.program_words, 0);
        expected.front() = 0x01;
        expected[c.words - 1] = 0x80000000;
        EXPECT_EQ(efuses.blocks[0]->apply_coding_scheme(), expected);
    }
}

// Six data bytes become eight: the data, the XOR of the six bytes, and the sum of each byte's
// count of set bits times its position from 1. For bytes 0 to 5 the XOR is 1 and the sum is 0 + 2
// + 3 + 8 + 5 + 12 = 30, or 0x1E, so the second word is 0x1E010504. The 24 bytes thus fill all 8
// program words.
TEST(BlockBurn, ThreeFourProgramWords) {
    auto link = std::make_shared<FakeLink>();
    TestEfuses efuses(link, C34, BlockCoding::Classic, classic_rows(), classic_records());
    Bytes data(24);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i);
    efuses.blocks[1]->save(data);
    link->accesses.clear();
    efuses.blocks[1]->apply_coding_scheme();
    const std::vector<std::uint32_t> expected = {0x03020100, 0x1E010504, 0x09080706, 0x2F010B0A,
                                                 0x0F0E0D0C, 0x32011110, 0x15141312, 0x41011716};
    // Coding is called a second time and must give the full result again, so it may not use up the
    // pending data.
    EXPECT_EQ(efuses.blocks[1]->apply_coding_scheme(), expected);
}

// Bit 0 is made to stay clear, so a request for 3 reads back without it after each burn. The log
// numbers the attempt about to start, hence two repeat lines, #2 and #3, for three burns.
TEST(BlockBurn, BitsThatDoNotStickAreRetriedThreeTimes) {
    auto link = std::make_shared<FakeLink>();
    TestEfuses efuses(link);
    efuses.stuck_low_mask[1] = 0x1;
    efuses.blocks[1]->save(bytes_with(32, {{0, 0x3}}));
    LogCapture log;
    try {
        efuses.blocks[1]->burn();
        FAIL() << "no error";
    } catch (const FatalError& e) {
        EXPECT_EQ(std::string(e.what()), "Burn BLOCK_KEY0 (['BLOCK4']) was not successful.");
    }
    EXPECT_EQ(log.text(),
              "\nRepeat burning BLOCK1 (#2) because not all bits were set\n"
              "\nRepeat burning BLOCK1 (#3) because not all bits were set\n"
              "\nAfter 3 attempts, the required data was not set to BLOCK1\n");
    EXPECT_EQ(efuses.burned_blocks.size(), 3U);
    EXPECT_TRUE(efuses.blocks[1]->write_bits.any());  // a failed burn keeps its data

    // BLOCK0 is not judged: nothing more is reported.
    efuses.stuck_low_mask[0] = 0x1;
    efuses.blocks[0]->save(bytes_with(24, {{0, 0x3}}));
    EXPECT_NO_THROW(efuses.blocks[0]->burn());
}

// A controller error also leads to three burns, but these messages count from #0 to #2. The
// block's burn does not throw here; it leaves fail set for its caller to act on.
TEST(BlockBurn, ControllerErrorsAreReportedPerAttempt) {
    auto link = std::make_shared<FakeLink>();
    TestEfuses efuses(link);
    efuses.failing_blocks.insert(2);
    efuses.blocks[2]->save(bytes_with(32, {{0, 0x1}}));
    LogCapture log;
    // The data itself reads back; the burn cycle judges the error state.
    EXPECT_NO_THROW(efuses.blocks[2]->burn());
    EXPECT_TRUE(efuses.blocks[2]->fail);
    EXPECT_TRUE(
        log.has("Error in BLOCK2, re-burn it again (#0) to fix. fail_bit=True, "
                "num_errors=0\n"));
    EXPECT_TRUE(log.has("(#2) to fix."));
    EXPECT_EQ(efuses.burned_blocks.size(), 3U);
    // Each of the three attempts makes two reads: the program's own and the first of the
    // read-back.
    EXPECT_EQ(efuses.reads, 6);  // the program's own read, then reading stops at the first error
}

TEST(BlockBurn, ReadProtectedBlockCannotBeVerified) {
    auto link = std::make_shared<FakeLink>();
    // The protection bit has to be set before the set is built, so that the block is known to be
    // unreadable when it is burned.
    link->mem[0x1004] = 0x1;  // RD_DIS bit 0
    TestEfuses efuses(link);
    efuses.force_write_always = true;
    // The chip hides the block: the read-back stays zero.
    efuses.stuck_low_mask[1] = 0xFFFFFFFF;
    // With every bit masked, the burn leaves the block reading zero. That is what a protected
    // block should show, so it is reported in the log and not taken as a failed burn.
    efuses.blocks[1]->save(bytes_with(32, {{0, 0x1}}));
    LogCapture log;
    efuses.blocks[1]->burn();
    EXPECT_TRUE(
        log.has("BLOCK_KEY0 (['BLOCK4']) is read-protected. Read back the burn value is "
                "not possible.\nRead all '0'\n"));

    link->mem[0x1100] = 0x10;  // now something shows through
    efuses.blocks[1]->save(bytes_with(32, {{0, 0x1}}));
    try {
        efuses.blocks[1]->burn();
        FAIL() << "no error";
    } catch (const FatalError& e) {
        EXPECT_EQ(std::string(e.what()), "The BLOCK_KEY0 is read-protected but not all '0' (" +
                                             std::string(62, '0') + "10)");
    }
}

// The block already holds 0x100 and 0x01 is added, so 0x101 is read back. That differs from the
// data written but contains it, which counts as success with a message of its own.
TEST(BlockBurn, AddedBitsKeepEarlierOnes) {
    auto link = std::make_shared<FakeLink>();
    link->mem[0x1000] = 0x100;
    TestEfuses efuses(link);
    efuses.blocks[0]->save(bytes_with(24, {{0, 0x01}}));
    LogCapture log;
    efuses.blocks[0]->burn();
    EXPECT_EQ(log.text(), "BURN BLOCK0  - OK (all write block bits are set)\n");
}

}  // namespace
}  // namespace orvex
