// Custom eFuse tables read into field records: placement, continuation rows, names, types,
// protection taken from the chip's records, environment references, and the validation
// operation that loading does not run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "core/log.h"
#include "definitions/yaml_fixture.h"
#include "efuse/custom_table/csv_fuse_table.h"
#include "efuse/custom_table/table_errors.h"
#include "efuse/definitions/efuse_fields_base.h"
#include "support/log_capture.h"

namespace orvex {
namespace {

using testing::Entry;

// A chip with protection fields, two records in block 3 (the second one completes the
// protection) and one read-protected record in block 4.
const std::string kChip = testing::definition_file({
    Entry{.name = "WR_DIS", .len = 32, .type = "uint:32"},
    Entry{.name = "RD_DIS", .word = 1, .len = 8, .type = "uint:8"},
    Entry{.name = "USR_A", .blk = 3, .len = 8, .type = "uint:8", .wr_dis = "5"},
    Entry{.name = "USR_B",
          .blk = 3,
          .pos = 8,
          .len = 8,
          .type = "uint:8",
          .wr_dis = "6",
          .rd_dis = "1"},
    Entry{.name = "USR_C",
          .blk = 3,
          .pos = 16,
          .len = 8,
          .type = "uint:8",
          .wr_dis = "7",
          .rd_dis = "2"},
    Entry{.name = "KEY", .blk = 4, .len = 8, .type = "uint:8", .rd_dis = "'3 4'"},
});
// Has to equal the number of entries in kChip. The table's records follow the chip's, and a wrong
// count would return chip records as custom ones or drop some of the table's.
constexpr std::size_t kChipRecords = 6;

// The records a table adds to kChip.
std::vector<Field> custom_records(const std::string& table) {
    EfuseFieldsBase fields(definition_records(kChip, "chip.yaml"), "chip.yaml",
                           CustomTable{"table.csv", table});
    return {fields.ALL_EFUSES.begin() + kChipRecords, fields.ALL_EFUSES.end()};
}

// Only reads the table, with no chip involved, so the errors seen through it come from parsing and
// name checks, not from the chip's block sizes.
std::string table_error(const std::string& table) {
    try {
        CSVFuseTable::from_csv(table);
    } catch (const InputError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(CustomTable, ExampleRowsBecomeFieldsWithPlacesNamesAndProtection) {
    // The rows also cover what the reader drops: comments, blank lines, outer spaces, trailing
    // backslashes, a carriage return and a sixth column. Numbers may have a base prefix: 0x10 is
    // 16, 0o10 is 8 and 0b101000 is 40. MAX_BLK_LEN stands for the whole block, 256 bits here.
    const auto records = custom_records(
        "# board data\n"
        "\n"
        "  USER_ID, EFUSE_BLK3, 0, 32, Identifier\n"
        "HW_REV, EFUSE_BLK3, , 8, [BOARD_REV] Board revision\\\\ \n"
        ", EFUSE_BLK3, 40, 8, Board revision (upper byte), ignored\r\n"
        "BOOT_OPT, 0, 0x10, 1\n"
        "SERIAL.NO, BLK4, 0o10, 0b101000, [SN SERIAL]\n"
        "FREE, 5, , MAX_BLK_LEN, Whole block\n");
    ASSERT_EQ(records.size(), 6u);
    struct Expected {
        std::string name;
        int block, word, pos, bit_len;
        std::string type, description;
        std::vector<std::string> alt_names;
        std::optional<int> wr_dis;
        std::vector<int> rd_dis;
    };
    // A start bit splits into word and position: 40 is word 1, position 8. Block 3 rows take
    // USR_B's bits 6 and 1, since USR_A has no read protection and the search does not go on to
    // USR_C. In block 4 only read protection is found, so the write bit stays empty. A row without
    // a description still gets its bit range, after a space.
    const Expected expected[] = {
        {"USER_ID", 3, 0, 0, 32, "uint:32", "Identifier (0-31)", {}, 6, {1}},
        {"HW_REV_0",
         3,
         1,
         0,
         8,
         "uint:8",
         "[BOARD_REV] Board revision (32-39)",
         {"BOARD_REV_0"},
         6,
         {1}},
        {"HW_REV_1", 3, 1, 8, 8, "uint:8", "Board revision (upper byte) (40-47)", {}, 6, {1}},
        {"BOOT_OPT", 0, 0, 16, 1, "bool", " (16-16)", {}, std::nullopt, {}},
        {"SERIAL_NO",
         4,
         0,
         8,
         40,
         "bytes:5",
         "[SN SERIAL] (8-47)",
         {"SN", "SERIAL"},
         std::nullopt,
         {3, 4}},
        {"FREE", 5, 0, 0, 256, "bytes:32", "Whole block (0-255)", {}, std::nullopt, {}},
    };
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Field& f = records[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(f.name, e.name);
        EXPECT_EQ(f.block, e.block);
        EXPECT_EQ(f.word, e.word);
        EXPECT_EQ(f.pos, e.pos);
        EXPECT_EQ(f.bit_len, e.bit_len);
        EXPECT_EQ(f.type, e.type);
        EXPECT_EQ(f.description, e.description);
        EXPECT_EQ(f.alt_names, e.alt_names);
        EXPECT_EQ(f.write_disable_bit, e.wr_dis);
        EXPECT_EQ(f.read_disable_bit.bits(), e.rd_dis);
        EXPECT_EQ(f.category, "User");
        EXPECT_EQ(f.class_type, "");
        EXPECT_FALSE(f.dictionary);
    }
}

TEST(CustomTable, WidthsGiveTypesAndStartsFollowTheRowBeforeInTheSameBlock) {
    // Each start is the previous start plus its width: 0 + 1 = 1, 1 + 16 = 17, 17 + 33 = 50 and 50
    // + 36 = 86. Widths 33 and 36 are not whole bytes and stay integers, while 64 becomes bytes:8.
    const auto records = custom_records(
        "A, 3, 0, 1\nB, 3, , 16\nC, 3, , 33\nD, 3, , 36\nE, 3, , 64\n"
        "F, 4, , 8\nG, 3, , 8\n");
    std::vector<std::pair<std::string, int>> got;
    // Word and position are joined back into one bit number, so that starts beyond the first word
    // compare directly with the sums.
    for (const Field& f : records) got.emplace_back(f.type, 32 * *f.word + *f.pos);
    const std::vector<std::pair<std::string, int>> want = {
        {"bool", 0},     {"uint:16", 1}, {"uint:33", 17}, {"uint:36", 50},
        {"bytes:8", 86}, {"uint:8", 0},  {"uint:8", 0},  // the block changed twice: count from 0
    };
    EXPECT_EQ(got, want);
}

TEST(CustomTable, EnvironmentReferencesAreExpanded) {
    ::setenv("ORVEX_TABLE_ROW", "FROM_ENV, 3, 0, 8, whole row", 1);
    ::setenv("ORVEX_TABLE_BLOCK", "EFUSE_BLK4", 1);
    ::unsetenv("ORVEX_TABLE_UNSET");
    // References are replaced before the row is split into columns, which lets one variable supply
    // a whole row. Unset ones stay as written in a description.
    const auto table = CSVFuseTable::from_csv(
        "$ORVEX_TABLE_ROW\n"
        "B, ${ORVEX_TABLE_BLOCK}, 0, 8, costs $ORVEX_TABLE_UNSET and ${ORVEX_TABLE_UNSET}\n");
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(table.rows[0].field_name, "FROM_ENV");
    EXPECT_EQ(table.rows[0].comment, "whole row (0-7)");
    EXPECT_EQ(table.rows[1].efuse_block, 4);
    EXPECT_EQ(table.rows[1].comment, "costs $ORVEX_TABLE_UNSET and ${ORVEX_TABLE_UNSET} (0-7)");
    // The same unset reference is an error when it stands where the field name belongs, and this
    // message carries no line number.
    EXPECT_EQ(table_error("\n$ORVEX_TABLE_UNSET, 3, 0, 8\n"),
              "unknown variable 'ORVEX_TABLE_UNSET'");
}

TEST(CustomTable, DuplicateNamesArePrintedRowByRow) {
    testing::LogCapture log;
    const std::string error = table_error("A.B, 3, 0, 8\nC, 3, , 8\nA_B, 3, , 8\n");
    EXPECT_EQ(error, "Field names must be unique");
    EXPECT_EQ(log.text(), "Field at A_B, 3, 16, 8 have duplicate field_name\n");
}

// A long table: every record has its block's protection, and a name given twice is still found
// when the second one comes last (among the table's names, the alternative names, and the chip's).
TEST(CustomTable, ALongTableKeepsProtectionAndDuplicateChecks) {
    constexpr int kRows = 20000;
    std::string table;
    for (int i = 0; i < kRows; ++i) {
        table += "F" + std::to_string(i) + ", " + std::to_string(3 + i % 3) + ", " +
                 std::to_string(i % 256) + ", 1, [ALT" + std::to_string(i) + "] row\n";
    }
    const auto records = custom_records(table);
    ASSERT_EQ(records.size(), static_cast<std::size_t>(kRows));
    for (const std::size_t i : {0UL, 1UL, 2UL, kRows - 3UL, kRows - 2UL, kRows - 1UL}) {
        const Field& f = records[i];
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.name, "F" + std::to_string(i));
        if (f.block == 3) {
            EXPECT_EQ(f.write_disable_bit, 6);  // USR_B completes block 3: USR_C is not asked
            EXPECT_EQ(f.read_disable_bit.bits(), std::vector<int>{1});
        } else if (f.block == 4) {
            EXPECT_EQ(f.write_disable_bit, std::nullopt);
            EXPECT_EQ(f.read_disable_bit.bits(), (std::vector<int>{3, 4}));
        } else {
            EXPECT_EQ(f.block, 5);
            EXPECT_EQ(f.write_disable_bit, std::nullopt);
            EXPECT_FALSE(f.read_disable_bit.present());
        }
    }

    struct Case {
        std::string last_row;
        std::string error;
        std::string printed;
    };
    for (const Case& c : {
             Case{"F0, 3, 0, 1", "Field names must be unique",
                  "Field at F0, 3, 0, 1 have duplicate field_name\n"
                  "Field at F0, 3, 0, 1 have duplicate field_name\n"},
             Case{"LAST, 3, 0, 1, [ALT7] row", "Duplicate names found in eFuses",
                  "Names that are not unique: ALT7\n"},
             Case{"USR_C, 5, 0, 1", "Duplicate names found in eFuses",
                  "Names that are not unique: USR_C\n"},
         }) {
        SCOPED_TRACE(c.last_row);
        testing::LogCapture log;
        std::string error = "(no error)";
        try {
            custom_records(table + c.last_row + "\n");
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(log.text(), c.printed);
    }
}

TEST(CustomTable, VerifyChecksBoundsOverlapsAndDottedParents) {
    struct Case {
        std::string table;
        std::vector<std::pair<std::size_t, std::string>> renames;  // names the reader refuses
        std::string type_table;
        std::string error;
    };
    // Overlap is worded from the earlier row's side: bits 0-7 and 4-11 intersect, 0-15 wraps 4-7,
    // and the reverse order is included. A dotted name must instead lie inside its parent: with A
    // at 0-15, a child at 4-7 passes, 12-19 crosses the end and 16-23 is out of range. A missing
    // parent is an error unless the type table is custom_table.
    const Case cases[] = {
        {"A, 3, 0, 8\nB, 3, , 8\nC, 4, 0, 8", {}, "", "(no error)"},
        {"A, 3, 250, 8",
         {},
         "",
         "Entry A invalid: The field is outside the boundaries (max_bits = 256) of the 3 block"},
        {"A, 3, 0, 8\nB, 3, 4, 8", {}, "", "Field at A, 3, 0, 8 intersected with B, 3, 4, 8"},
        {"A, 3, 0, 16\nB, 3, 4, 4", {}, "", "Field at A, 3, 0, 16 wraps B, 3, 4, 4"},
        {"A, 3, 4, 4\nB, 3, 0, 16", {}, "", "Field at A, 3, 4, 4 included in B, 3, 0, 16"},
        {"A, 3, 0, 16\nX, 3, 4, 4", {{1, "A.X"}}, "", "(no error)"},
        {"A, 3, 0, 16\nX, 3, 12, 8",
         {{1, "A.X"}},
         "",
         "Field at A.X, 3, 12, 8 intersected with A, 3, 0, 16"},
        {"A, 3, 0, 16\nX, 3, 16, 8",
         {{1, "A.X"}},
         "",
         "Field at A.X, 3, 16, 8 out of range A, 3, 0, 16"},
        {"A, 3, 0, 16\nX, 3, 4, 4", {{1, "A.B.X"}}, "", "A.B is not found"},
        {"X, 3, 4, 4", {{0, "A.X"}}, "custom_table", "(no error)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        // Reading succeeds even for overlapping or oversized rows, which is why verify has to be
        // called separately to see these errors.
        CSVFuseTable table = CSVFuseTable::from_csv(c.table);
        // The index counts parsed rows from 0, and the new name goes in after reading so that
        // verify meets dotted names.
        for (const auto& [row, name] : c.renames) table.rows[row].field_name = name;
        std::string error = "(no error)";
        try {
            table.verify(c.type_table);
        } catch (const InputError& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
}  // namespace orvex
