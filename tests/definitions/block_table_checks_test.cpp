// Definition faults that only show against the chip's block table are found when the file is
// loaded, with the file, the entry and the reason.
#include "efuse/definitions/block_table_checks.h"

#include <gtest/gtest.h>

#include "chips/chip_list.h"
#include "definitions/yaml_fixture.h"
#include "efuse/definitions/definition_error.h"
#include "support/scoped_env.h"
#include "support/scratch_dir.h"

namespace orvex {
namespace {

using testing::definition_file;
using testing::Entry;
using testing::ScopedEnv;
using testing::ScratchDir;

// BLOCK0 of six words, BLOCK1 protected by WR_DIS bit 20 and RD_DIS bit 0, BLOCK2 by WR_DIS bit 21
// and RD_DIS bits 1 and 2 for its halves.
EfuseDefineBlocks blocks(std::optional<int> block2_wr_dis = 21) {
    // Lengths are in 32-bit words, so 6 words make the 192 bits and 8 words the 256 bits that the
    // expected messages quote. The ids match the row positions, with BLOCK0 left at its default
    // id.
    std::vector<BlockDefinition> rows(3);
    rows[0].name = "BLOCK0";
    rows[0].len = 6;
    rows[1].name = "BLOCK1";
    rows[1].id = 1;
    rows[1].write_disable_bit = 20;
    rows[1].read_disable_bit = 0;
    rows[1].len = 8;
    rows[2].name = "BLOCK2";
    rows[2].id = 2;
    rows[2].write_disable_bit = block2_wr_dis;
    rows[2].read_disable_bit = ReadDisableBits::list({1, 2});
    rows[2].len = 8;
    return EfuseDefineBlocks(rows);
}

// The first bit within the block is word * 32 + pos, so word 4, pos 0 and length 129 cover bits
// 128 to 256. Protection bits stay unset unless the caller assigns them.
Field record(const std::string& name, int block, int word, int pos, int len) {
    Field f;
    f.name = name;
    f.block = block;
    f.word = word;
    f.pos = pos;
    f.bit_len = len;
    return f;
}

// Success is turned into the text "(no error)", so good and bad cases can share one table and one
// comparison. An exception of another type is not caught here and fails the test.
std::string check_error(const std::vector<Field>& records, const EfuseBlocksBase& table) {
    std::vector<const Field*> pointers;
    for (const Field& f : records) pointers.push_back(&f);
    try {
        // One list serves as both field arguments, so WR_DIS and RD_DIS come from the same records
        // that are being checked. The pointers refer into `records`, which outlives the call.
        check_against_block_table(pointers, pointers, table, "chip.yaml");
    } catch (const DefinitionError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(BlockTableChecks, FieldsMustFitTheirBlockAndProtectionBitsMustExist) {
    // These widths are just enough for the default table: WR_DIS has bits 0 to 31 and RD_DIS bits
    // 0 to 2, while blocks() needs bits up to 21 and 2. A fault in the cases below therefore comes
    // from the third record.
    const Field wr_dis = record("WR_DIS", 0, 0, 0, 32);
    Field rd_dis = record("RD_DIS", 0, 1, 0, 3);
    // Copies both protection fields into the returned list, so shortening rd_dis later in the test
    // does not change the cases already built.
    const auto with = [&](Field f, std::optional<int> wr = {}, ReadDisableBits rd = {}) {
        f.write_disable_bit = wr;
        f.read_disable_bit = rd;
        return std::vector<Field>{wr_dis, rd_dis, f};
    };
    struct Case {
        std::vector<Field> records;
        std::string message;
    };
    // The two good cases sit exactly on the limit: WHOLE fills bits 0 to 255 of BLOCK1, and LAST
    // is bit 5 * 32 + 31 = 191, the last of BLOCK0. LONG and PAST go one bit beyond. In R, bit 1
    // exists in RD_DIS and bit 3 does not, so the members of a list have to be checked one by one.
    const std::vector<Case> cases = {
        {with(record("WHOLE", 1, 0, 0, 256), 20, 0), "(no error)"},
        {with(record("LAST", 0, 5, 31, 1), 3), "(no error)"},
        {with(record("LONG", 1, 4, 0, 129)),
         "chip.yaml: entry 'LONG': bits 128 to 256 do not fit BLOCK1, which has 256 bits"},
        {with(record("PAST", 0, 6, 0, 1)),
         "chip.yaml: entry 'PAST': bits 192 to 192 do not fit BLOCK0, which has 192 bits"},
        {with(record("NOBLOCK", 3, 0, 0, 1)),
         "chip.yaml: entry 'NOBLOCK': block 3 does not exist (the chip has 3 blocks)"},
        {with(record("W", 0, 2, 0, 1), 40),
         "chip.yaml: entry 'W': write-protection bit 40 is not in WR_DIS, which has 32 bits"},
        {with(record("R", 2, 0, 0, 8), 21, ReadDisableBits::list({1, 3})),
         "chip.yaml: entry 'R': read-protection bit 3 is not in RD_DIS, which has 3 bits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(check_error(c.records, blocks()), c.message);
    }
    // The block table's own bits must exist in the file's protection fields too.
    EXPECT_EQ(check_error({wr_dis, rd_dis}, blocks(33)),
              "chip.yaml: block BLOCK2 of the chip: its write-protection bit 33 is not in WR_DIS, "
              "which has 32 bits");
    // With two bits left, RD_DIS still covers bit 0 for BLOCK1 and bit 1 for BLOCK2, so bit 2 is
    // the first one missing.
    rd_dis.bit_len = 2;
    EXPECT_EQ(check_error({wr_dis, rd_dis}, blocks()),
              "chip.yaml: block BLOCK2 of the chip: its read-protection bit 2 is not in RD_DIS, "
              "which has 2 bits");
}

// Loading a chip's file runs the checks; a revision file that only adds fields is checked against
// its chip file's WR_DIS.
TEST(BlockTableChecks, LoadingAChipFileChecksIt) {
    ScratchDir dir;
    ScopedEnv env("ORVEX_EFUSE_DEFS", dir.path().string());
    const std::vector<Entry> base = {
        Entry{.name = "WR_DIS", .len = 32, .type = "uint:32"},
        Entry{.name = "RD_DIS", .word = 1, .len = 7, .type = "uint:7", .wr_dis = "0"},
    };
    auto with = [&base](Entry e) {
        std::vector<Entry> all = base;
        all.push_back(e);
        return definition_file(all);
    };
    const std::string sorvin = (dir.path() / "sorvin.yaml").string();
    dir.write("sorvin.yaml", with(Entry{.name = "DIS_X", .word = 2, .wr_dis = "40"}));
    try {
        chip_description("sorvin").load_fields();
        ADD_FAILURE() << "loaded";
    } catch (const DefinitionError& e) {
        EXPECT_EQ(std::string(e.what()),
                  sorvin +
                      ": entry 'DIS_X': write-protection bit 40 is not in WR_DIS, which has "
                      "32 bits");
    }

    dir.write("ysolt.yaml", with(Entry{.name = "DIS_X", .word = 2, .wr_dis = "3"}));
    dir.write("ysolt_v0.0_v1.1.yaml",
              definition_file({Entry{.name = "OLD_X", .word = 5, .wr_dis = "30"}}));
    EXPECT_NO_THROW(chip_description("ysolt").load_fields(std::nullopt, "ysolt_v0.0_v1.1"));
    dir.write("ysolt_v0.0_v1.1.yaml",
              definition_file({Entry{.name = "OLD_X", .word = 5, .wr_dis = "32"}}));
    EXPECT_THROW(chip_description("ysolt").load_fields(std::nullopt, "ysolt_v0.0_v1.1"),
                 DefinitionError);
}

}  // namespace
}  // namespace orvex
