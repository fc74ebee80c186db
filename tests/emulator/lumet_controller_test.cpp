/*
 * Drives the lumet virtual eFuse controller and checks where burned data shows: the read
 * registers, the file behind the controller and a second controller opened on that file. The tests
 * stage words in the write registers, then either issue the write and read commands themselves or
 * call send_burn_cmd. Staged data becomes visible and is saved at the read command, and data that
 * fails the coding check leaves registers and file as they were.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "chips/lumet/emulator.h"
#include "core/fatal_error.h"
#include "core/log.h"
#include "efuse/coding/three_four.h"
#include "efuse/coding/words.h"
#include "emulator_fixture.h"
#include "support/log_capture.h"

namespace orvex::test {
namespace {

// Members initialise in declaration order: defs sets the definitions folder and dir supplies the
// path before ctrl is built, so ctrl must stay last.
class LumetController : public ::testing::Test {
  protected:
    // Writes `words` to the program registers of `block`.
    void stage(int block, const std::vector<std::uint32_t>& words) {
        for (std::size_t i = 0; i < words.size(); ++i)
            ctrl.write_efuse(static_cast<int>(i), words[i], block);
    }
    std::uint32_t reg_cmd() { return ctrl.classic.EFUSE_REG_CMD; }

    FixtureDefinitions defs;
    ScratchDir dir;
    fs::path file = dir / "lumet.bin";
    orvex::testing::LogCapture out;
    lumet::EmulateEfuseController ctrl{file};
};

TEST_F(LumetController, DataReachesTheReadRegistersAtTheReadCommandAfterTheWriteCommand) {
    const auto block1 = coding::bytes_to_words(pattern_bytes(32, 4));
    stage(1, block1);
    stage(0, {0, 0, 0x77});

    ctrl.write_reg(reg_cmd(), ctrl.classic.EFUSE_CMD_WRITE);
    EXPECT_EQ(ctrl.read_reg(reg_cmd()), 0u);
    EXPECT_EQ(ctrl.read_block(1), BlockWords(8, 0));
    EXPECT_EQ(read_file(file), std::vector<std::uint8_t>(288, 0));

    ctrl.write_reg(reg_cmd(), ctrl.classic.EFUSE_CMD_READ);
    EXPECT_EQ(ctrl.read_block(1), block1);
    EXPECT_EQ(ctrl.read_efuse(2), 0x77u);
    EXPECT_EQ(ctrl.read_block(1, /*wr_regs=*/true), BlockWords(8, 0));
    EXPECT_EQ(read_file(file), ctrl.mem());

    // Built while ctrl is still alive, so the data can only have come through the file.
    lumet::EmulateEfuseController next_run(file);
    EXPECT_EQ(next_run.read_block(1), block1);
}

TEST_F(LumetController, ThreeFourCodingMakesBlocksSixWordsAndChecksEveryGroup) {
    ctrl.write_raw_coding_scheme(1);
    EXPECT_EQ(out.text(), "Set coding scheme = 1\n");
    EXPECT_EQ(ctrl.read_raw_coding_scheme(), 1);
    for (int block = 1; block <= 3; ++block) EXPECT_EQ(ctrl.read_block(block).size(), 6u);

    const auto data = pattern_bytes(24, 30);
    stage(2, coding::c34_encode_block(data));
    ctrl.send_burn_cmd();
    EXPECT_EQ(ctrl.read_block(2), coding::bytes_to_words(data));

    auto bad = coding::c34_encode_block(pattern_bytes(24, 90));
    // 24 data bytes make four groups of six data and two check bytes, 32 bytes or eight words;
    // this flips one bit of byte 30.
    bad[7] ^= 0x00010000;  // the XOR byte of the last group
    stage(3, bad);
    const auto file_before = read_file(file);
    // Drops the "Set coding scheme" line, which would otherwise come before "xor_res ".
    out.clear();
    try {
        ctrl.send_burn_cmd();
        ADD_FAILURE() << "bad 3/4 check bytes were accepted";
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), "Error in coding scheme data");
    }
    EXPECT_TRUE(out.text().starts_with("xor_res ")) << out.text();
    EXPECT_EQ(ctrl.read_block(3), BlockWords(6, 0));
    EXPECT_EQ(read_file(file), file_before);
}

TEST_F(LumetController, RepeatCodingIsRefused) {
    try {
        ctrl.write_raw_coding_scheme(2);
        ADD_FAILURE() << "coding scheme 2 was accepted";
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), "The 2 coding scheme is not supported");
    }
}

TEST_F(LumetController, ReadProtectedKeyBlockIsBlanked) {
    const auto key = coding::bytes_to_words(pattern_bytes(32, 70));
    stage(1, key);
    ctrl.send_burn_cmd();
    // Shows the key was readable first; without this, a burn that did nothing would also pass the
    // blank check below.
    ASSERT_EQ(ctrl.read_block(1), key);
    stage(0, {0, 1U << 0});  // RD_DIS bit of BLOCK1
    ctrl.send_burn_cmd();
    EXPECT_EQ(ctrl.read_block(1), BlockWords(8, 0));
    EXPECT_EQ(read_file(file), ctrl.mem());
}

TEST_F(LumetController, ReportsRevisionThreeThroughTheChipDateRegister) {
    EXPECT_EQ(ctrl.read_reg(0x3FF6607C), 0x80000000u);
    EXPECT_EQ(ctrl.get_chip_revision(), 300);
    EXPECT_EQ(ctrl.get_chip_description(), "LUMET (revision v3.0)");
    EXPECT_THROW(ctrl.get_security_info(), FatalError);
}

}  // namespace
}  // namespace orvex::test
