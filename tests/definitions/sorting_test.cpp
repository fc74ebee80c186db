/*
 * Feeds small definition files through the field rules of a chip and checks which list each record
 * lands in and in what order. Every case goes through sort_for, which writes the entries to a YAML
 * file and parses it under the named chip's rules, so the same entries can sort differently from
 * chip to chip. The tests also cover records that the file does not contain, such as calculated
 * fields and key blocks derived from other records.
 */
#include <gtest/gtest.h>

#include "chips/chip_list.h"
#include "definitions/yaml_fixture.h"
#include "efuse/definitions/definition_error.h"
#include "support/every_chip.h"
#include "support/scratch_dir.h"

namespace orvex {
namespace {

using testing::definition_file;
using testing::Entry;
using testing::ScratchDir;

// Reduces a list to its names in order, so one comparison catches a missing record, an extra one
// and a changed order.
std::vector<std::string> names(const std::vector<Field>& fields) {
    std::vector<std::string> n;
    for (const auto& f : fields) n.push_back(f.name);
    return n;
}

using Names = std::vector<std::string>;

// The file is named after the chip key, and that name shows up in parse errors. The result is
// built before the scratch folder goes out of scope, so parsing still finds the file.
EfuseDefineFields sort_for(const std::string& key, const std::vector<Entry>& entries) {
    ScratchDir dir;
    const auto file = dir.write(key + ".yaml", definition_file(entries));
    return EfuseDefineFields(chip_description(key).field_rules, file);
}

// Returns a reference into the list, so a caller that passes a temporary must copy the record
// within the same statement. A missing name throws, which fails the test with that name in the
// message.
const Field& find(const std::vector<Field>& list, const std::string& name) {
    for (const auto& f : list)
        if (f.name == name) return f;
    throw std::runtime_error("no record " + name);
}

// One set of entries shared by several chips, with a candidate for each kind of list: ordinary
// fields, calibration data and key blocks.
std::vector<Entry> key_purpose_entries(int key_blocks) {
    std::vector<Entry> e = {
        {.name = "WR_DIS", .len = 32, .type = "uint:32"},
        {.name = "JTAG_SEL_ENABLE", .word = 1},
        {.name = "WAFER_VERSION_MINOR_LO", .blk = 1, .len = 3, .type = "uint:3"},
        {.name = "BLOCK_USR_DATA", .blk = 3, .len = 192, .type = "bytes:24", .wr_dis = "22"},
        {.name = "ADC1_INIT_CODE_ATTEN0", .blk = 2, .len = 10, .type = "uint:10"},
        {.name = "BLOCK_SYS_DATA2", .blk = 10, .len = 256, .type = "bytes:32"},
    };
    // Runs from the highest key down, so the expected lists show that file order is kept rather
    // than sorted. With key_blocks = 6 the first entry is BLOCK_KEY5 in block 9 with read-disable
    // bit 5, and the last is BLOCK_KEY0 in block 4 with bit 0.
    for (int k = key_blocks - 1; k >= 0; --k)
        e.push_back({.name = "BLOCK_KEY" + std::to_string(k),
                     .blk = 4 + k,
                     .len = 256,
                     .type = "bytes:32",
                     .rd_dis = std::to_string(k)});
    return e;
}

TEST(Sorting, KeyPurposeChips) {
    const auto sorvin = sort_for("sorvin", key_purpose_entries(6));
    EXPECT_TRUE(sorvin.ALL_EFUSES.empty());
    EXPECT_EQ(names(sorvin.EFUSES), (Names{"WR_DIS", "WAFER_VERSION_MINOR_LO"}));  // JTAG dropped
    EXPECT_EQ(names(sorvin.KEYBLOCKS),
              (Names{"BLOCK_USR_DATA", "BLOCK_SYS_DATA2", "BLOCK_KEY5", "BLOCK_KEY4", "BLOCK_KEY3",
                     "BLOCK_KEY2", "BLOCK_KEY1", "BLOCK_KEY0"}));
    // Written as 192 bits (bytes:24), this record comes out covering the full 256-bit block
    // (bytes:32).
    const Field& usr = sorvin.KEYBLOCKS[0];
    EXPECT_EQ(usr.bit_len, 256);
    EXPECT_EQ(usr.type, "bytes:32");
    EXPECT_EQ(usr.write_disable_bit, 22);
    EXPECT_EQ(names(sorvin.BLOCK2_CALIBRATION_EFUSES), (Names{"ADC1_INIT_CODE_ATTEN0"}));
    EXPECT_TRUE(sorvin.KEYBLOCKS_256.empty());
    // The file holds only the 3-bit WAFER_VERSION_MINOR_LO; the 4-bit WAFER_VERSION_MINOR is added
    // by the chip's rules. The assertion stops the test before CALC[0] is read from an empty list.
    ASSERT_EQ(names(sorvin.CALC), (Names{"WAFER_VERSION_MINOR"}));
    const Field& calc = sorvin.CALC[0];
    EXPECT_TRUE(calc.is_calculated());
    EXPECT_EQ(calc.type, "uint:4");
    EXPECT_EQ(calc.bit_len, 4);
    EXPECT_EQ(calc.category, "identity");
    EXPECT_EQ(calc.class_type, "wafer");

    // Only SORVIN drops JTAG_SEL_ENABLE; DOVRIN has no sixth key block.
    const auto ulvar = sort_for("ulvar", key_purpose_entries(6));
    EXPECT_EQ(names(ulvar.EFUSES), (Names{"WR_DIS", "JTAG_SEL_ENABLE", "WAFER_VERSION_MINOR_LO"}));
    const auto dovrin = sort_for("dovrin", key_purpose_entries(6));
    // A key block that the chip lacks is not rejected but stays among the ordinary fields.
    // KEYBLOCKS then holds BLOCK_USR_DATA, BLOCK_SYS_DATA2 and BLOCK_KEY4 to BLOCK_KEY0, which
    // makes 7.
    EXPECT_EQ(names(dovrin.EFUSES),
              (Names{"WR_DIS", "JTAG_SEL_ENABLE", "WAFER_VERSION_MINOR_LO", "BLOCK_KEY5"}));
    EXPECT_EQ(dovrin.KEYBLOCKS.size(), 7u);
    EXPECT_TRUE(dovrin.CALC.empty());
}

// The definition file has nothing but WR_DIS, so any calculated record found here comes from the
// chip's rules and not from the file.
TEST(Sorting, CalculatedRecordsPerChip) {
    const std::vector<std::pair<std::string, Names>> cases = {
        {"lumet", {"WAFER_VERSION_MAJOR", "PKG_VERSION"}},
        {"sorvin", {"WAFER_VERSION_MINOR"}},
        {"pellix", {"WAFER_VERSION_MINOR"}},
        {"quarn", {"WAFER_VERSION_MINOR", "PSRAM_CAPACITY"}},
        {"tamsk",
         {"MAC_EUI64", "RECOVERY_BOOTLOADER_FLASH_SECTOR",
          "BOOTLOADER_ANTI_ROLLBACK_SECURE_VERSION"}},
        {"ulvar", {"MAC_EUI64"}},
        {"ysolt", {"MAC_EUI64"}},
        {"zerret", {"MAC_EUI64"}},
        {"bramik", {"MAC_EUI64"}},
        {"cadrel", {"WAFER_VERSION_MAJOR"}},
        {"rostik", {}},
        {"vesko", {}},
        {"wexa", {}},
        {"dovrin", {}},
    };
    // Fails when a chip is added to the list without a row in this table.
    ASSERT_EQ(cases.size(), every_chip_key().size());
    const std::vector<Entry> minimal = {{.name = "WR_DIS", .len = 32, .type = "uint:32"}};
    for (const auto& [key, expected] : cases) {
        SCOPED_TRACE(key);
        const auto fields = sort_for(key, minimal);
        EXPECT_EQ(names(fields.CALC), expected);
        for (const auto& f : fields.CALC) {
            EXPECT_TRUE(f.is_calculated());
            EXPECT_NE(f.type.find(':'), std::string::npos);
        }
    }
    // Copies the record, since the fields returned by sort_for are destroyed at the end of this
    // statement.
    const auto eui = find(sort_for("ulvar", minimal).CALC, "MAC_EUI64");
    EXPECT_EQ(eui.type, "bytes:8");
    EXPECT_EQ(eui.block, 1);
    EXPECT_EQ(eui.class_type, "mac");
}

// With a minimal file cadrel calculates only WAFER_VERSION_MAJOR, as the table above shows. Having
// the 0_1 part in the file is enough to add the recovery sector.
TEST(Sorting, CadrelRecoverySectorOnlyWithItsParts) {
    const auto v3 = sort_for(
        "cadrel", {{.name = "RECOVERY_BOOTLOADER_FLASH_SECTOR_0_1", .len = 2, .type = "uint:2"}});
    EXPECT_EQ(names(v3.CALC), (Names{"WAFER_VERSION_MAJOR", "RECOVERY_BOOTLOADER_FLASH_SECTOR"}));
    // The width is the sum of the bit ranges named in the description: 2 + 1 + 4 + 1 + 3 + 1 = 12.
    EXPECT_EQ(v3.CALC[1].type, "uint:12");
    EXPECT_EQ(v3.CALC[1].description,
              "recovery_bootloader = RECOVERY_BOOTLOADER_FLASH_SECTOR_0_1 + 2_2 + 3_6 + 7_7 + "
              "8_10 + 11_11");
}

// Lumet leaves KEYBLOCKS empty and lists its key blocks in two sizes instead. The entries mix
// block 3 fields that go to different lists: the custom MAC records, a calibration value and
// MAC_VERSION, which stays an ordinary field.
TEST(Sorting, Lumet) {
    const auto f =
        sort_for("lumet", {
                              {.name = "WR_DIS", .len = 16, .type = "uint:16"},
                              {.name = "BLOCK1",
                               .blk = 1,
                               .len = 256,
                               .type = "bytes:32",
                               .wr_dis = "7",
                               .rd_dis = "0"},
                              {.name = "SPI_PAD_CONFIG_CLK", .word = 5, .len = 5, .type = "uint:5"},
                              {.name = "BLOCK2",
                               .blk = 2,
                               .len = 256,
                               .type = "bytes:32",
                               .wr_dis = "8",
                               .rd_dis = "1"},
                              {.name = "CUSTOM_MAC_CRC",
                               .blk = 3,
                               .len = 8,
                               .type = "uint:8",
                               .wr_dis = "9",
                               .rd_dis = "2"},
                              {.name = "CUSTOM_MAC",
                               .blk = 3,
                               .pos = 8,
                               .len = 48,
                               .type = "bytes:6",
                               .wr_dis = "9",
                               .rd_dis = "2"},
                              {.name = "ADC_VREF", .blk = 0, .word = 4, .len = 5, .type = "uint:5"},
                              {.name = "ADC1_TP_LOW",
                               .blk = 3,
                               .word = 3,
                               .len = 7,
                               .type = "uint:7",
                               .wr_dis = "9",
                               .rd_dis = "2"},
                              {.name = "MAC_VERSION",
                               .blk = 3,
                               .word = 5,
                               .pos = 24,
                               .len = 8,
                               .type = "uint:8",
                               .wr_dis = "9",
                               .rd_dis = "2",
                               .desc = "'Version of the MAC field'"},
                          });
    EXPECT_EQ(names(f.EFUSES), (Names{"WR_DIS", "SPI_PAD_CONFIG_CLK", "ADC_VREF", "MAC_VERSION"}));
    EXPECT_EQ(f.EFUSES[1].class_type, "spipin");
    EXPECT_EQ(f.EFUSES[3].description, "Version of the MAC field");
    // No entry is called BLOCK3; the record is derived while sorting and placed after the two
    // blocks from the file.
    EXPECT_EQ(names(f.KEYBLOCKS_256), (Names{"BLOCK1", "BLOCK2", "BLOCK3"}));
    EXPECT_EQ(names(f.KEYBLOCKS_192), (Names{"BLOCK1", "BLOCK2", "BLOCK3"}));
    EXPECT_EQ(names(f.CUSTOM_MAC), (Names{"CUSTOM_MAC_CRC", "CUSTOM_MAC"}));
    EXPECT_EQ(names(f.ADC_CALIBRATION), (Names{"ADC1_TP_LOW"}));
    EXPECT_TRUE(f.KEYBLOCKS.empty());
    EXPECT_TRUE(f.BLOCK2_CALIBRATION_EFUSES.empty());

    // Both lists describe the same blocks in the same order, so equal indexes form a pair. Only
    // the size differs: 32 bytes are 256 bits, 24 bytes are 192.
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(f.KEYBLOCKS_256[i].bit_len, 256);
        EXPECT_EQ(f.KEYBLOCKS_256[i].type, "bytes:32");
        EXPECT_EQ(f.KEYBLOCKS_192[i].bit_len, 192);
        EXPECT_EQ(f.KEYBLOCKS_192[i].type, "bytes:24");
        EXPECT_EQ(f.KEYBLOCKS_192[i].block, f.KEYBLOCKS_256[i].block);
        EXPECT_EQ(f.KEYBLOCKS_192[i].read_disable_bit, f.KEYBLOCKS_256[i].read_disable_bit);
    }
    // The derived block starts at word 0, bit 0, not at word 5, bit 24 where MAC_VERSION sits.
    const Field& block3 = f.KEYBLOCKS_256[2];
    EXPECT_EQ(block3.block, 3);
    EXPECT_EQ(block3.word, 0);
    EXPECT_EQ(block3.pos, 0);
    EXPECT_EQ(block3.category, "security");
    EXPECT_EQ(block3.class_type, "keyblock");
    EXPECT_EQ(block3.description, "Variable Block 3");
    EXPECT_EQ(block3.write_disable_bit, 9);  // MAC_VERSION's protection bits
    EXPECT_EQ(block3.read_disable_bit, ReadDisableBits(2));
    EXPECT_EQ(f.KEYBLOCKS_192[2].description, "Variable Block 3");
}

// On rostik one 256-bit key block yields three records: the whole block and its two 128-bit
// halves. The halves share the block and its write-disable bit, but each has a read-disable bit of
// its own.
TEST(Sorting, RostikKeyBlockHalves) {
    const std::vector<Entry> entries = {
        {.name = "WR_DIS", .len = 8, .type = "uint:8"},
        {.name = "BLOCK_KEY0",
         .blk = 3,
         .len = 256,
         .type = "bytes:32",
         .wr_dis = "7",
         .rd_dis = "'0 1'"},
        {.name = "TEMP_CALIB", .blk = 2, .len = 9, .type = "uint:9"},
    };
    const auto f = sort_for("rostik", entries);
    EXPECT_EQ(names(f.EFUSES), (Names{"WR_DIS"}));
    EXPECT_EQ(names(f.BLOCK2_CALIBRATION_EFUSES), (Names{"TEMP_CALIB"}));
    ASSERT_EQ(names(f.KEYBLOCKS), (Names{"BLOCK_KEY0", "BLOCK_KEY0_LOW_128", "BLOCK_KEY0_HI_128"}));
    EXPECT_TRUE(f.CALC.empty());
    const Field& key = f.KEYBLOCKS[0];
    const Field& low = f.KEYBLOCKS[1];
    const Field& high = f.KEYBLOCKS[2];
    EXPECT_EQ(key.type, "bytes:32");
    EXPECT_EQ(key.read_disable_bit, ReadDisableBits::list({0, 1}));
    EXPECT_EQ(low.word, 0);
    // Words are 32 bits wide, so the upper half starts at 128 / 32 = 4.
    EXPECT_EQ(high.word, 4);
    for (const Field* half : {&low, &high}) {
        EXPECT_EQ(half->type, "bytes:16");
        EXPECT_EQ(half->bit_len, 128);
        EXPECT_EQ(half->block, 3);
        EXPECT_EQ(half->write_disable_bit, 7);
        EXPECT_EQ(half->class_type, "keyblock");
    }
    // The listed bits 0 and 1 are split in order, the first to the lower half and the second to
    // the upper.
    EXPECT_EQ(low.read_disable_bit, ReadDisableBits(0));
    EXPECT_EQ(high.read_disable_bit, ReadDisableBits(1));
    EXPECT_EQ(low.description, "BLOCK_KEY0 - lower 128-bits. 128-bit key of Flash Encryption");
    EXPECT_EQ(high.description, "BLOCK_KEY0 - higher 128-bits. 128-bits key of Secure Boot");

    // A single read-disable bit cannot be divided between the halves, so the file must be refused.
    // The message is searched for a fragment because other text, such as a folder, may surround
    // it.
    try {
        sort_for("rostik",
                 {{.name = "BLOCK_KEY0", .blk = 3, .len = 256, .type = "bytes:32", .rd_dis = "0"}});
        ADD_FAILURE() << "no error";
    } catch (const DefinitionError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("rostik.yaml: BLOCK_KEY0: rd_dis must list two bits"),
                  std::string::npos)
            << message;
    }
}

}  // namespace
}  // namespace orvex
