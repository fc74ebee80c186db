/*
 * Compares the block tables of the supported chips with names, offsets and protection bits written
 * out by hand. Chips with the same layout share one expected table, and the others have their own.
 * Addresses are kept as offsets and added to each chip's own register base, so one table can serve
 * chips with different bases. A new chip needs an entry in list_cases, or the size check fails.
 */
#include <gtest/gtest.h>

#include "chips/chip_list.h"
#include "core/fatal_error.h"
#include "support/every_chip.h"

namespace orvex {
namespace {

using Names = std::vector<std::string>;

// Each block gives its name and then its alias, in table order. BLOCK0 has no alias, so eleven
// blocks give 21 names.
const Names ELEVEN_BLOCK_BURN_NAMES = {
    "BLOCK0", "MAC_SPI_8M_0",    "BLOCK1", "BLOCK_SYS_DATA", "BLOCK2", "BLOCK_USR_DATA",
    "BLOCK3", "BLOCK_KEY0",      "BLOCK4", "BLOCK_KEY1",     "BLOCK5", "BLOCK_KEY2",
    "BLOCK6", "BLOCK_KEY3",      "BLOCK7", "BLOCK_KEY4",     "BLOCK8", "BLOCK_KEY5",
    "BLOCK9", "BLOCK_SYS_DATA2", "BLOCK10"};

// This chip has no BLOCK_KEY5, so BLOCK_SYS_DATA2 moves up and takes the alias BLOCK9.
const Names DOVRIN_BURN_NAMES = {"BLOCK0", "MAC_SPI_8M_0",    "BLOCK1", "BLOCK_SYS_DATA",
                                 "BLOCK2", "BLOCK_USR_DATA",  "BLOCK3", "BLOCK_KEY0",
                                 "BLOCK4", "BLOCK_KEY1",      "BLOCK5", "BLOCK_KEY2",
                                 "BLOCK6", "BLOCK_KEY3",      "BLOCK7", "BLOCK_KEY4",
                                 "BLOCK8", "BLOCK_SYS_DATA2", "BLOCK9"};

// Works on its own copy, so the shared lists stay intact. It removes just the first entry, which
// suits lists where BLOCK0 comes first and has no alias; the list must not be empty.
Names without_block0(Names names) {
    names.erase(names.begin());
    return names;
}

struct ListCase {
    std::string key;
    Names burn_block_data;
    Names blocks_for_keys;
};

// The last two chips break the pattern and are spelled out. On rostik the first three blocks carry
// their own name as alias, so it appears twice, and the key list leaves out the alias BLOCK3. On
// lumet the aliases appear in the key list but not in the burn list.
std::vector<ListCase> list_cases() {
    std::vector<ListCase> cases;
    for (const char* key : {"pellix", "quarn", "sorvin", "tamsk", "ulvar", "vesko", "wexa", "ysolt",
                            "zerret", "bramik", "cadrel"})
        cases.push_back({key, ELEVEN_BLOCK_BURN_NAMES, without_block0(ELEVEN_BLOCK_BURN_NAMES)});
    cases.push_back({"dovrin", DOVRIN_BURN_NAMES, without_block0(DOVRIN_BURN_NAMES)});
    cases.push_back(
        {"rostik",
         {"BLOCK0", "BLOCK0", "BLOCK1", "BLOCK1", "BLOCK2", "BLOCK2", "BLOCK_KEY0", "BLOCK3"},
         {"BLOCK_KEY0"}});
    cases.push_back(
        {"lumet",
         {"BLOCK0", "BLOCK1", "BLOCK2", "BLOCK3"},
         {"BLOCK1", "flash_encryption", "BLOCK2", "secure_boot_v1", "secure_boot_v2", "BLOCK3"}});
    return cases;
}

TEST(BlockTables, NameListsOfEveryChip) {
    const auto cases = list_cases();
    // Catches a chip that was added without a case here. It stops the test at once, as the
    // comparison would be incomplete.
    ASSERT_EQ(cases.size(), every_chip_key().size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const auto& blocks = chip_description(c.key).blocks;
        EXPECT_EQ(blocks.get_burn_block_data_names(), c.burn_block_data);
        EXPECT_EQ(blocks.get_blocks_for_keys(), c.blocks_for_keys);
    }
}

// Ids are used to look up blocks, so a row moved without changing its id would describe the wrong
// block.
TEST(BlockTables, RowIdsMatchPositionsAndKeysAreKnown) {
    for (auto key : every_chip_key()) {
        const auto& t = chip_description(key);
        SCOPED_TRACE(std::string(key));
        EXPECT_EQ(t.key, key);
        // The display name must be the key in capitals, such as SORVIN for sorvin.
        EXPECT_EQ(t.name, [&] {
            std::string upper(key);
            for (auto& c : upper) c = static_cast<char>(std::toupper(c));
            return upper;
        }());
        for (std::size_t i = 0; i < t.blocks.BLOCKS.size(); ++i)
            EXPECT_EQ(t.blocks.BLOCKS[i].id, static_cast<int>(i));
        // Ids start at 0, so the number of rows is the first id out of range.
        EXPECT_THROW(t.blocks.get(static_cast<int>(t.blocks.BLOCKS.size())), FatalError);
    }
    // Lookup is case-sensitive: the display name is no key.
    EXPECT_THROW(chip_description("SORVIN"), FatalError);
    EXPECT_THROW(chip_description("nope"), FatalError);
}

// Rows written out as the hardware documents them: offsets from the chip's base.
struct Row {
    const char* name;
    std::vector<std::string> alias;
    // With wr at 0 the expected write address is the register base itself.
    std::uint32_t rd, wr;
    // Number of the bit in WR_DIS that locks the block, empty when there is none.
    std::optional<int> wr_dis;
    ReadDisableBits rd_dis;
    int len;
    std::optional<std::string> key_purpose;
};

// Checks a chip field by field, with the chip and row named in the trace so that a failure inside
// the loop can be placed.
void expect_rows(const std::string& key, const std::vector<Row>& rows) {
    SCOPED_TRACE(key);
    const auto& t = chip_description(key);
    const std::uint32_t base = t.regs.DR_REG_EFUSE_BASE;
    // Stops before the loop could index past the shorter table. It leaves only this function, so a
    // caller's loop goes on with the next chip.
    ASSERT_EQ(t.blocks.BLOCKS.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& b = t.blocks.BLOCKS[i];
        const auto& r = rows[i];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(b.name, r.name);
        EXPECT_EQ(b.alias, r.alias);
        EXPECT_EQ(b.rd_addr, base + r.rd);
        EXPECT_EQ(b.wr_addr, base + r.wr);
        EXPECT_EQ(b.write_disable_bit, r.wr_dis);
        EXPECT_EQ(b.read_disable_bit, r.rd_dis);
        EXPECT_EQ(b.len, r.len);
        EXPECT_EQ(b.key_purpose, r.key_purpose);
    }
}

// Short names for absent values, to keep the tables below readable.
const std::optional<int> NO;
const std::optional<std::string> NONE;

TEST(BlockTables, ElevenBlockLayout) {
    // Read areas follow each other without gaps, so each offset is the one before plus 4 * len:
    // 0x02C + 4 * 6 = 0x044, then 0x044 + 24 = 0x05C. In the read-disable column 0 is a real bit
    // number, and {} means that the block has no such bit.
    const std::vector<Row> rows = {
        {"BLOCK0", {}, 0x02C, 0, NO, {}, 6, NONE},
        {"MAC_SPI_8M_0", {"BLOCK1"}, 0x044, 0, 20, {}, 6, NONE},
        {"BLOCK_SYS_DATA", {"BLOCK2"}, 0x05C, 0, 21, {}, 8, NONE},
        {"BLOCK_USR_DATA", {"BLOCK3"}, 0x07C, 0, 22, {}, 8, NONE},
        {"BLOCK_KEY0", {"BLOCK4"}, 0x09C, 0, 23, 0, 8, "KEY_PURPOSE_0"},
        {"BLOCK_KEY1", {"BLOCK5"}, 0x0BC, 0, 24, 1, 8, "KEY_PURPOSE_1"},
        {"BLOCK_KEY2", {"BLOCK6"}, 0x0DC, 0, 25, 2, 8, "KEY_PURPOSE_2"},
        {"BLOCK_KEY3", {"BLOCK7"}, 0x0FC, 0, 26, 3, 8, "KEY_PURPOSE_3"},
        {"BLOCK_KEY4", {"BLOCK8"}, 0x11C, 0, 27, 4, 8, "KEY_PURPOSE_4"},
        {"BLOCK_KEY5", {"BLOCK9"}, 0x13C, 0, 28, 5, 8, "KEY_PURPOSE_5"},
        {"BLOCK_SYS_DATA2", {"BLOCK10"}, 0x15C, 0, 29, 6, 8, NONE},
    };
    for (const char* key : {"pellix", "quarn", "sorvin", "tamsk", "ulvar", "vesko", "wexa", "ysolt",
                            "zerret", "bramik", "cadrel"})
        expect_rows(key, rows);
}

TEST(BlockTables, DovrinRostikAndLumetLayouts) {
    // BLOCK0 has 9 words here instead of 6, which moves the following blocks by 12 bytes:
    // MAC_SPI_8M_0 goes from 0x044 to 0x050. With one key fewer, BLOCK_SYS_DATA2 takes bits 28 and
    // 5.
    expect_rows("dovrin", {
                              {"BLOCK0", {}, 0x02C, 0, NO, {}, 9, NONE},
                              {"MAC_SPI_8M_0", {"BLOCK1"}, 0x050, 0, 20, {}, 6, NONE},
                              {"BLOCK_SYS_DATA", {"BLOCK2"}, 0x068, 0, 21, {}, 8, NONE},
                              {"BLOCK_USR_DATA", {"BLOCK3"}, 0x088, 0, 22, {}, 8, NONE},
                              {"BLOCK_KEY0", {"BLOCK4"}, 0x0A8, 0, 23, 0, 8, "KEY_PURPOSE_0"},
                              {"BLOCK_KEY1", {"BLOCK5"}, 0x0C8, 0, 24, 1, 8, "KEY_PURPOSE_1"},
                              {"BLOCK_KEY2", {"BLOCK6"}, 0x0E8, 0, 25, 2, 8, "KEY_PURPOSE_2"},
                              {"BLOCK_KEY3", {"BLOCK7"}, 0x108, 0, 26, 3, 8, "KEY_PURPOSE_3"},
                              {"BLOCK_KEY4", {"BLOCK8"}, 0x128, 0, 27, 4, 8, "KEY_PURPOSE_4"},
                              {"BLOCK_SYS_DATA2", {"BLOCK9"}, 0x148, 0, 28, 5, 8, NONE},
                          });
    // The single key block has two read-disable bits, one for each part, where the other chips use
    // one bit per block.
    expect_rows("rostik",
                {
                    {"BLOCK0", {"BLOCK0"}, 0x02C, 0, NO, {}, 2, NONE},
                    {"BLOCK1", {"BLOCK1"}, 0x034, 0, 5, {}, 3, NONE},
                    {"BLOCK2", {"BLOCK2"}, 0x040, 0, 6, {}, 8, NONE},
                    {"BLOCK_KEY0", {"BLOCK3"}, 0x060, 0, 7, ReadDisableBits::list({0, 1}), 8, NONE},
                });
    // Each block has its own write area here, so wr differs from row to row. BLOCK0 reads seven
    // words from 0x000, and its write area starts right behind them at 4 * 7 = 0x01C.
    expect_rows("lumet",
                {
                    {"BLOCK0", {}, 0x000, 0x01C, NO, {}, 7, NONE},
                    {"BLOCK1", {"flash_encryption"}, 0x038, 0x098, 7, 0, 8, NONE},
                    {"BLOCK2", {"secure_boot_v1", "secure_boot_v2"}, 0x058, 0x0B8, 8, 1, 8, NONE},
                    {"BLOCK3", {}, 0x078, 0x0D8, 9, 2, 8, NONE},
                });
}

TEST(BlockTables, ReadDisableMasks) {
    const auto& key0 = chip_description("rostik").blocks.get(3).read_disable_bit;
    // Bits 0 and 1 together give 1 | 2 = 3, and a part number picks one of them.
    EXPECT_EQ(key0.mask(), 0x3u);
    EXPECT_EQ(key0.mask(0), 0x1u);
    EXPECT_EQ(key0.mask(1), 0x2u);
    const auto& key5 = chip_description("sorvin").blocks.get(9).read_disable_bit;
    // A single bit 5 gives 1 << 5 = 0x20.
    EXPECT_EQ(key5.mask(), 0x20u);
    EXPECT_EQ(key5.mask(1), 0x20u);  // a single bit ignores the part
    EXPECT_FALSE(chip_description("sorvin").blocks.get(0).read_disable_bit.present());
    // No bit means an empty mask, which differs from bit 0, whose mask would be 1.
    EXPECT_EQ(chip_description("sorvin").blocks.get(0).read_disable_bit.mask(), 0u);
}

}  // namespace
}  // namespace orvex
