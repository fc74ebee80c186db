// Custom eFuse tables through the built program: every fault in a table ends the run with its
// message and exit code 2, and a table's fields are shown, burned and shown again on a virtual
// chip like the chip's own fields.
#include <gtest/gtest.h>

#include "connect/efuse_interface.h"
#include "e2e_read/read_runs.h"
#include "efuse/custom_table/table_errors.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/kova_efuses_base.h"
#include "support/every_chip.h"
#include "support/virtual_chip_runs.h"

namespace orvex::testing {
namespace {

TEST(CustomTableProgram, BadTablesEndTheRunWithTheirMessage) {
    struct Case {
        std::string table;
        std::string message;
        // Text expected on standard output besides the error; an empty string skips that check.
        std::string printed = "";
    };
    ::unsetenv("ORVEX_TABLE_UNSET");
    const Case cases[] = {
        {"A, 3, 0, 0, x\n", "Error at line 1: Field bit_count can't be empty"},
        {"# fields\n\nA, , 0, 8\n", "Error at line 3: Field 'efuse_block' can't be left empty."},
        {"A, EFUSE_BLK3, 0, 8\nB, EFUSE_BLKx, 0, 8\n", "Error at line 2: Invalid field value x"},
        {"A, 3, 08, 8\n", "Error at line 1: Invalid field value 08"},
        {"A, 3, -8, 8\n", "Error at line 1: Invalid field value -8"},
        {"A, 3, 0, 8\nA, 3, , 8\n", "Field names must be unique",
         "Field at A, 3, 0, 8 have duplicate field_name\n"
         "Field at A, 3, 8, 8 have duplicate field_name\n"},
        {"A, 3, 0, 8\n, 3, , 8\nA_1, 3, , 8\n", "Field names must be unique",
         "Field at A_1, 3, 8, 8 have duplicate field_name\n"
         "Field at A_1, 3, 16, 8 have duplicate field_name\n"},
        {"\n, 3, 0, 8, x\n", "Error at line 2: ', 3, 0, 8, x' missing field name"},
        {"$ORVEX_TABLE_UNSET, 3, 0, 8\n", "unknown variable 'ORVEX_TABLE_UNSET'"},
        {"A, 3, 0, 8, [CUSTOM_MAC] clashes\n", "Duplicate names found in eFuses",
         "Names that are not unique: CUSTOM_MAC\n"},
        {"A, 3, 250, 8\n",
         "The custom eFuse table table.csv: field A (bits 250-257) passes the end of block 3 "
         "(BLOCK_USR_DATA), which has 256 bits"},
        {"A, 11, 0, 8\n",
         "The custom eFuse table table.csv: field A is in block 11, but the chip has blocks 0 to "
         "10"},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        // The same file is overwritten for each case, and the program gets its bare name, which is
        // also how the bounds messages quote it.
        write_file(dir / "table.csv", c.table);
        const ProgramRun r = run_program(
            dir, {"--chip", "sorvin", "--virt", "--extend-efuse-table", "table.csv", "summary"});
        EXPECT_EQ(r.code, 2);
        // The appended newline makes the message end there, so a longer text that merely starts
        // the same way does not match.
        EXPECT_NE(r.err.find(fatal(c.message) + "\n"), std::string::npos) << r.err;
        // The table has to be refused before the program gets as far as this heading.
        EXPECT_EQ(r.out.find("=== Run"), std::string::npos) << r.out;
        if (!c.printed.empty()) {
            EXPECT_NE(r.out.find(c.printed), std::string::npos) << r.out;
        }
    }
}

TEST(CustomTableProgram, UserFieldsAreShownBurnedAndShownAgain) {
    const Chip chip("sorvin");
    // HW_REV leaves its start empty and follows USER_ID at bit 32. The nameless third row
    // continues it at bit 40, so the two parts are listed as HW_REV_0 and HW_REV_1.
    const std::string table = chip.data_file("table.csv",
                                             "USER_ID, EFUSE_BLK3, 0, 32, Identifier\n"
                                             "HW_REV, EFUSE_BLK3, , 8, [BOARD_REV] Board revision\n"
                                             ", EFUSE_BLK3, 40, 8, Upper byte\n");
    const std::vector<std::string> with_table = {"--extend-efuse-table", table};
    // Uses EXPECT because a gtest ASSERT returns without a value and cannot stand in a lambda that
    // returns the output.
    const auto summary = [&] {
        std::vector<std::string> command = with_table;
        command.push_back("summary");
        const ProgramRun r = chip.run(command);
        EXPECT_EQ(r.code, 0) << r.err;
        return r.out;
    };

    // Rebuilds a summary line: name and description are each padded to 50 characters, and the
    // spacing has to match the program's columns exactly.
    const auto row = [](const std::string& name, const std::string& description,
                        const std::string& value) {
        return ljust(name + " (BLOCK3)", 50) + " " + ljust(description, 50) + " = " + value;
    };
    const std::string before = summary();
    EXPECT_TRUE(
        in_order(before, {"User fuses:", row("USER_ID", "Identifier (0-31)", "0 R/W (0x00000000)"),
                          row("HW_REV_0", "[BOARD_REV] Board revision (32-39)", "0 R/W (0x00)"),
                          row("HW_REV_1", "Upper byte (40-47)", "0 R/W (0x00)")}))
        << before;

    std::vector<std::string> burn = with_table;
    // Only the second part is burned, which shows that a continuation row can be addressed by its
    // numbered name. The value 0x5a is 90, as the later summary prints it.
    burn.insert(burn.end(), {"burn-efuse", "HW_REV_1", "0x5a"});
    const ProgramRun burned = chip.burn(burn);
    // Without a successful burn the second summary would prove nothing, so the test stops here.
    ASSERT_EQ(burned.code, 0) << burned.out << burned.err;

    const std::string after = summary();
    EXPECT_TRUE(has_line(after, row("HW_REV_1", "Upper byte (40-47)", "90 R/W (0x5a)"))) << after;
    // The chip's own view of the block: bits 40-47 are its sixth byte.
    EXPECT_EQ(chip.value("BLOCK_USR_DATA"),
              shown(std::string("\0\0\0\0\0\x5a", 6) + std::string(26, '\0')));
}

// A description longer than its column goes on below, cut after 50 characters, not bytes: the
// table's text may hold any character.
TEST(CustomTableProgram, LongDescriptionsWrapByCharacters) {
    std::string accents;
    for (int i = 0; i < 52; ++i) accents += "\u00e9";  // two bytes each
    // The first 50 of the 52 accents, 100 bytes in UTF-8, so a cut by bytes would end the line
    // after 25 of them.
    std::string first_line;
    for (int i = 0; i < 50; ++i) first_line += "\u00e9";
    ScratchDir dir;
    write_file(dir / "table.csv", "WIDE, EFUSE_BLK3, 0, 8, " + accents + "\u00fc\u20acx\n");
    const ProgramRun r = run_program(
        dir, {"--chip", "sorvin", "--virt", "--extend-efuse-table", "table.csv", "summary"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The value stays on the first line. Two accents, three more characters and the six of "
    // (0-7)" are left over, 11 in all, hence the padding of 50 - 11 on the second line.
    EXPECT_TRUE(in_order(r.out, {ljust("WIDE (BLOCK3)", 50) + " " + first_line + " = 0 R/W (0x00)",
                                 std::string(50, ' ') + " \u00e9\u00e9\u00fc\u20acx (0-7)" +
                                     std::string(50 - 11, ' ')}))
        << r.out;
}

// The chip's own names must be unique for any table to load: the check runs only with a table.
TEST(CustomTableProgram, EveryChipTakesATable) {
    ScratchDir dir;
    write_file(dir / "table.csv", "BOARD_ID, EFUSE_BLK3, 0, 8, Board\n");
    // The same row has to fit each chip, so it uses only the first eight bits of block 3.
    for (const std::string_view key : every_chip_key()) {
        SCOPED_TRACE(key);
        const ProgramRun r = run_program(dir, {"--chip", std::string(key), "--virt",
                                               "--extend-efuse-table", "table.csv", "summary"});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(
            in_order(r.out, {"User fuses:", ljust("BOARD_ID (BLOCK3)", 50) + " " +
                                                ljust("Board (0-7)", 50) + " = 0 R/W (0x00)"}))
            << r.out;
    }
}

TEST(CustomTableProgram, LibraryCallersGetTheFieldsOrTheInputError) {
    ScratchDir dir;
    write_file(dir / "good.csv", "SERIAL, EFUSE_BLK10, 0, 64, Serial number\n");
    write_file(dir / "bad.csv", "SERIAL, EFUSE_BLK10, 0, 0\n");
    const auto commands = init_commands(
        RunOptions{.chip = "sorvin", .virt = true, .extend_efuse_table = dir / "good.csv"});
    const EfuseFieldBase* serial = commands->efuses->find_field("SERIAL");
    ASSERT_NE(serial, nullptr);
    EXPECT_EQ(serial->category, "User");
    try {
        init_commands(
            RunOptions{.chip = "sorvin", .virt = true, .extend_efuse_table = dir / "bad.csv"});
        ADD_FAILURE() << "the bad table was accepted";
    } catch (const InputError& e) {
        EXPECT_STREQ(e.what(), "Error at line 1: Field bit_count can't be empty");
    }
}

}  // namespace
}  // namespace orvex::testing
