// `dump` of the built program: the console line per block, the hexadecimal lines, and the raw
// block files of the split and joint forms with their names and sizes.
#include <gtest/gtest.h>

#include "e2e_read/read_runs.h"

namespace orvex::testing {
namespace {

// Compares what dump prints and writes with a block layout kept here for each chip family.
// block_rows supplies the layout, where a row's index is the block number and `words` counts its
// 32-bit words, and dump_line turns a row and its values into the expected console line. Blank
// chips check names, sizes and announcements for every family. Images with chosen words then check
// byte order, the shorter blocks of a coded chip and the way block numbers enter file names.
struct BlockRow {
    std::string name;
    std::string aliases;  // joined by blanks
    std::size_t words;
};

// The block tables of the chip families.
std::vector<BlockRow> block_rows(const std::string& chip) {
    if (chip == "lumet") {
        return {{"BLOCK0", "", 7},
                {"BLOCK1", "flash_encryption", 8},
                {"BLOCK2", "secure_boot_v1 secure_boot_v2", 8},
                {"BLOCK3", "", 8}};
    }
    // This family lists a block's own BLOCKn name as its alias even where the two are equal, while
    // lumet leaves the alias empty for BLOCK0 and BLOCK3.
    if (chip == "rostik") {
        return {{"BLOCK0", "BLOCK0", 2},
                {"BLOCK1", "BLOCK1", 3},
                {"BLOCK2", "BLOCK2", 8},
                {"BLOCK_KEY0", "BLOCK3", 8}};
    }
    // All remaining chips share one layout. dovrin differs by having five key blocks and a
    // nine-word BLOCK0, which makes ten rows instead of eleven.
    const int keys = chip == "dovrin" ? 5 : 6;
    std::vector<BlockRow> rows = {{"BLOCK0", "", chip == "dovrin" ? 9u : 6u},
                                  {"MAC_SPI_8M_0", "BLOCK1", 6},
                                  {"BLOCK_SYS_DATA", "BLOCK2", 8},
                                  {"BLOCK_USR_DATA", "BLOCK3", 8}};
    for (int k = 0; k < keys; ++k) {
        // Key blocks follow the four fixed ones, so key k is block 4 + k: BLOCK_KEY1 is BLOCK5.
        // The row order must match this, because the tests use the index as the block number.
        rows.push_back({"BLOCK_KEY" + std::to_string(k), "BLOCK" + std::to_string(4 + k), 8});
    }
    rows.push_back({"BLOCK_SYS_DATA2", "BLOCK" + std::to_string(4 + keys), 8});
    return rows;
}

// The alias column is exactly 16 characters, cut as well as padded: "secure_boot_v1
// secure_boot_v2" appears as "secure_boot_v1 s". The name is only padded, and the longest one,
// BLOCK_SYS_DATA2, just fills its 15 characters.
std::string dump_line(const BlockRow& row, std::size_t id, const std::vector<std::string>& words) {
    std::string line = ljust(row.name, 15) + " (" + ljust(row.aliases.substr(0, 16), 16) + ") [" +
                       ljust(std::to_string(id), 2) + "] dump:";
    for (const auto& word : words) line += " " + word;
    return line;
}

TEST(DumpRun, EveryChipDumpsItsBlocksOnTheConsoleAndIntoFiles) {
    for (const std::string& chip : all_chips()) {
        SCOPED_TRACE(chip);
        ScratchDir dir;
        const auto efuse = dir / "e.bin";
        const auto rows = block_rows(chip);

        const auto console = run_program(dir, virtual_chip(chip, efuse, {"dump"}));
        // A failed ASSERT leaves the whole test, so the chips after this one are not run. The
        // later steps read files that exist only if the command worked.
        ASSERT_EQ(console.code, 0) << console.err;
        std::string expected;
        for (std::size_t id = 0; id < rows.size(); ++id) {
            expected +=
                dump_line(rows[id], id, std::vector<std::string>(rows[id].words, "00000000")) +
                "\n";
        }
        EXPECT_EQ(after_banner(console.out, "dump"), expected);

        // The relative name ends up in the scratch directory, where the files are read back below.
        const auto split =
            run_program(dir, virtual_chip(chip, efuse, {"dump", "--file-name", "b.bin"}));
        ASSERT_EQ(split.code, 0) << split.err;
        std::string announced;
        // The joint file must be as long as all split files together; for ulvar that is 24 + 24 +
        // 9 * 32 = 336 bytes.
        std::size_t total = 0;
        for (std::size_t id = 0; id < rows.size(); ++id) {
            const std::string file = "b" + std::to_string(id) + ".bin";
            announced += "Dump eFuse block" + std::to_string(id) + " -> " + file + "\n";
            EXPECT_EQ(read_file(dir / file), std::string(4 * rows[id].words, '\0')) << file;
            total += 4 * rows[id].words;
        }
        EXPECT_EQ(after_banner(split.out, "dump"), announced);

        const auto joint = run_program(
            dir,
            virtual_chip(chip, efuse, {"dump", "--format", "joint", "--file-name", "all.bin"}));
        ASSERT_EQ(joint.code, 0) << joint.err;
        EXPECT_EQ(after_banner(joint.out, "dump"), "Dump eFuse blocks -> all.bin\n");
        EXPECT_EQ(read_file(dir / "all.bin").size(), total);
    }
}

TEST(DumpRun, WordsAndBytesComeInAddressOrder) {
    ScratchDir dir;
    const auto efuse = dir / "e.bin";
    // ulvar: BLOCK_USR_DATA (BLOCK3) read registers at +0x07C.
    EfuseImage(512).words({{0x07C, 0x11223344}, {0x07C + 28, 0xA1B2C3D4}}).save(efuse);
    // Files hold each word with its lowest byte first, so 0x11223344 becomes 44 33 22 11. The 24
    // zero bytes between are words 1 to 6.
    const std::string block3_bytes = std::string("\x44\x33\x22\x11", 4) + std::string(24, '\0') +
                                     std::string("\xd4\xc3\xb2\xa1", 4);
    const std::string block3_hex = "44332211" + std::string(48, '0') + "d4c3b2a1";

    const auto console = run_program(dir, virtual_chip("ulvar", efuse, {"dump"}));
    ASSERT_EQ(console.code, 0) << console.err;
    const auto lines = split_lines(after_banner(console.out, "dump"));
    ASSERT_EQ(lines.size(), 11u);
    // The console shows each word as a number, highest digit first, so these digits are in the
    // opposite byte order to the hexadecimal lines and files below.
    EXPECT_EQ(lines[3], dump_line({"BLOCK_USR_DATA", "BLOCK3", 8}, 3,
                                  {"11223344", "00000000", "00000000", "00000000", "00000000",
                                   "00000000", "00000000", "a1b2c3d4"}));

    // Without a file name both formats print one hexadecimal line per block. The first has 48
    // digits because BLOCK0 is six words, or 24 bytes.
    for (const char* format : {"split", "joint"}) {
        SCOPED_TRACE(format);
        const auto hex =
            run_program(dir, virtual_chip("ulvar", efuse, {"dump", "--format", format}));
        ASSERT_EQ(hex.code, 0) << hex.err;
        const auto hex_lines = split_lines(after_banner(hex.out, "dump"));
        ASSERT_EQ(hex_lines.size(), 11u);
        EXPECT_EQ(hex_lines[0], std::string(48, '0'));
        EXPECT_EQ(hex_lines[3], block3_hex);
    }

    const auto split = run_program(
        dir, virtual_chip("ulvar", efuse, {"dump", "--format", "split", "--file-name", "s.raw"}));
    ASSERT_EQ(split.code, 0) << split.err;
    EXPECT_EQ(read_file(dir / "s3.raw"), block3_bytes);

    const auto joint = run_program(
        dir, virtual_chip("ulvar", efuse, {"dump", "--format", "joint", "--file-name", "j.raw"}));
    ASSERT_EQ(joint.code, 0) << joint.err;
    const std::string all = read_file(dir / "j.raw");
    ASSERT_EQ(all.size(), 24u + 24u + 9u * 32u);
    // Skips BLOCK0 and BLOCK1 with 24 bytes each and BLOCK2 with 32, so BLOCK3 starts at byte 80.
    EXPECT_EQ(all.substr(24 + 24 + 32, 32), block3_bytes);
}

TEST(DumpRun, ClassicChipUnderThreeQuarterCodingHasSixDataWordsPerBlock) {
    ScratchDir dir;
    const auto efuse = dir / "e.bin";
    // lumet: coding scheme 1 (3/4) in BLOCK0 word 6, data in BLOCK1 word 0 (+0x038).
    EfuseImage(288).words({{0x000 + 24, 0x1}, {0x038, 0x04030201}}).save(efuse);

    const auto console = run_program(dir, virtual_chip("lumet", efuse, {"dump"}));
    ASSERT_EQ(console.code, 0) << console.err;
    const auto lines = split_lines(after_banner(console.out, "dump"));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1],
              dump_line({"BLOCK1", "flash_encryption", 6}, 1,
                        {"04030201", "00000000", "00000000", "00000000", "00000000", "00000000"}));

    const auto hex = run_program(dir, virtual_chip("lumet", efuse, {"dump", "--format", "split"}));
    // Six words are 24 bytes, or 48 digits: eight for word 0, lowest byte first, and 40 zeros.
    EXPECT_EQ(split_lines(after_banner(hex.out, "dump"))[1], "01020304" + std::string(40, '0'));

    const auto joint = run_program(
        dir, virtual_chip("lumet", efuse, {"dump", "--format", "joint", "--file-name", "j.bin"}));
    ASSERT_EQ(joint.code, 0) << joint.err;
    // BLOCK0 keeps its seven words under this coding; only the other three blocks shrink to 24
    // bytes, for 100 bytes in all.
    EXPECT_EQ(read_file(dir / "j.bin").size(), 28u + 3u * 24u);
}

TEST(DumpRun, BlockFilesAreNamedAtTheLastDotOfTheFinalPart) {
    struct Case {
        std::string file_name;
        std::string first, last;  // the files of block 0 and block 3
    };
    // The number goes in front of the last dot, but a dot in a directory name or at the very start
    // of the file name does not count. So "out.d/dump" and ".hidden" get the number at their end.
    const std::vector<Case> cases = {
        {"out.bin", "out0.bin", "out3.bin"},          {"blocks", "blocks0", "blocks3"},
        {"out.d/dump", "out.d/dump0", "out.d/dump3"}, {"a.b.c", "a.b0.c", "a.b3.c"},
        {".hidden", ".hidden0", ".hidden3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file_name);
        ScratchDir dir;
        // Gives the "out.d/dump" case a directory to write into; the other cases leave it empty.
        std::filesystem::create_directory(dir / "out.d");
        const auto run = run_program(
            dir, virtual_chip("rostik", dir / "e.bin", {"dump", "--file-name", c.file_name}));
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_NE(run.out.find("Dump eFuse block0 -> " + c.first + "\n"), std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find("Dump eFuse block3 -> " + c.last + "\n"), std::string::npos);
        // On rostik BLOCK0 has two words and block 3 has eight, hence 8 and 32 bytes. The sizes
        // show that each name belongs to the right block.
        EXPECT_EQ(read_file(dir / c.first).size(), 8u);
        EXPECT_EQ(read_file(dir / c.last).size(), 32u);
    }
}

}  // namespace
}  // namespace orvex::testing
