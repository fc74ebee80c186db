/*
 * Tests the dump command in its word, split and joint forms, and the naming of per-block files.
 * The fixture fills blocks 0 and 2 of a FakeLink, then builds the chip from it; run() gives back
 * the console text and read_file() the bytes on disk. The expected values rest on one layout: 24
 * bytes for block 0 and 32 for blocks 1 and 2, with the low byte of a word first in files and hex
 * lines.
 */
#include "ops/dump.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/fatal_error.h"
#include "summary/read_chip.h"
#include "support/scratch_dir.h"

namespace orvex::testing {
namespace {

class DumpTest : public ::testing::Test {
  protected:
    DumpTest() {
        link->mem[word_addr(0, 0)] = 0x2;
        link->mem[word_addr(0, 1)] = 0x81;
        link->mem[word_addr(2, 0)] = 0x44332211;
        // Filling the last word as well as the first makes a shifted or shortened block show up.
        link->mem[word_addr(2, 7)] = 0xA0B0C0D0;
        chip = std::make_unique<ReadChip>(link);
    }

    std::string run(const std::string& format, const std::optional<std::filesystem::path>& file) {
        LogCapture log;
        commands::dump(*chip, format, file);
        return log.text();
    }

    std::shared_ptr<FakeLink> link = std::make_shared<FakeLink>();
    std::unique_ptr<ReadChip> chip;
    ScratchDir scratch;
    // Initialised from scratch, so it must stay declared after it.
    const std::filesystem::path& dir = scratch.path();
};

// Binary mode keeps the bytes as they are; a file that cannot be opened comes back as an empty
// string.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

const std::string kUserBytes =
    std::string("\x11\x22\x33\x44", 4) + std::string(24, '\0') + std::string("\xd0\xc0\xb0\xa0", 4);

TEST_F(DumpTest, DefaultPrintsEveryBlockAsWordsWithoutReadingTheChipAgain) {
    // Building the chip reads its registers, so that record is dropped first; the empty list at
    // the end then shows that the dump prints words already held.
    link->accesses.clear();
    EXPECT_EQ(run("default", std::nullopt),
              "BLOCK0          (                ) [0 ] dump: 00000002 00000081 00000000 00000000 "
              "00000000 00000000\n"
              "BLOCK_KEY0      (BLOCK4          ) [1 ] dump: 00000000 00000000 00000000 00000000 "
              "00000000 00000000 00000000 00000000\n"
              "BLOCK_USR_DATA  (BLOCK3          ) [2 ] dump: 44332211 00000000 00000000 00000000 "
              "00000000 00000000 00000000 a0b0c0d0\n");
    EXPECT_TRUE(link->accesses.empty());
}

TEST_F(DumpTest, SplitAndJointWithoutFileGiveOneHexLinePerBlock) {
    // Word 0x00000002 becomes 02000000; block 0 gives 16 + 32 = 48 digits for its 24 bytes, the
    // other blocks 64.
    const std::string expected = "0200000081000000" + std::string(32, '0') + "\n" +
                                 std::string(64, '0') + "\n" + "11223344" + std::string(48, '0') +
                                 "d0c0b0a0\n";
    EXPECT_EQ(run("split", std::nullopt), expected);
    EXPECT_EQ(run("joint", std::nullopt), expected);
}

TEST_F(DumpTest, SplitWritesOneFilePerBlockNamedBeforeTheExtension) {
    // "default" with a file name is a split dump.
    for (const std::string format : {"split", "default"}) {
        auto base = dir / "out.bin";
        EXPECT_EQ(run(format, base), "Dump eFuse block0 -> " + (dir / "out0.bin").string() +
                                         "\nDump eFuse block1 -> " + (dir / "out1.bin").string() +
                                         "\nDump eFuse block2 -> " + (dir / "out2.bin").string() +
                                         "\n");
        EXPECT_EQ(read_file(dir / "out0.bin").size(), 24u);
        EXPECT_EQ(read_file(dir / "out1.bin"), std::string(32, '\0'));
        EXPECT_EQ(read_file(dir / "out2.bin"), kUserBytes);
    }
}

TEST_F(DumpTest, JointWritesAllBlocksIntoOneFile) {
    auto file = dir / "all.bin";
    EXPECT_EQ(run("joint", file), "Dump eFuse blocks -> " + file.string() + "\n");
    std::string data = read_file(file);
    // A file shorter than 56 bytes would make the last substr throw, so the size must hold first;
    // 24 + 32 = 56 is where block 2 starts.
    ASSERT_EQ(data.size(), 24u + 32u + 32u);
    // The explicit length is needed because the literal holds zero bytes, at which a plain
    // conversion would stop.
    EXPECT_EQ(data.substr(0, 8), std::string("\x02\0\0\0\x81\0\0\0", 8));
    EXPECT_EQ(data.substr(56), kUserBytes);
}

TEST_F(DumpTest, UnwritableFileIsAFatalError) {
    EXPECT_THROW(run("joint", dir / "no_such_dir" / "all.bin"), FatalError);
}

TEST(BlockFileName, NumberGoesBeforeTheLastDotOfTheFinalPart) {
    // Dots that lead the final part do not start an extension, so .hidden gets its number at the
    // end, while ..x.bin has a later dot and becomes ..x3.bin. A dot in a directory name does not
    // count.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"out.bin", "out3.bin"},
        {"dump", "dump3"},
        {"out.d/dump", "out.d/dump3"},
        {"a.b.c", "a.b3.c"},
        {".hidden", ".hidden3"},
        {"dir/.hidden", "dir/.hidden3"},
        {"..x.bin", "..x3.bin"},
        {"name.", "name3."},
        {"/tmp/x.y/file.hex", "/tmp/x.y/file3.hex"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(commands::block_file_name(in, 3).string(), out) << in;
    }
}

}  // namespace
}  // namespace orvex::testing
