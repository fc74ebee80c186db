/*
 * Checks the virtual controllers of chips whose blocks carry Reed-Solomon check words, working
 * through their registers as a host would. RsController runs the same tests for five chips, each
 * on its own scratch file, while RsCommands writes particular command values to controllers
 * without a file. A burn fills the program buffer with data words followed by check words, then
 * issues the program command; BLOCK0 is sent uncoded. Results are read from the read registers
 * and, where saving matters, from the file or a second controller on it.
 */
#include <gtest/gtest.h>

#include "chips/chip_list.h"
#include "core/fatal_error.h"
#include "efuse/coding/reed_solomon.h"
#include "efuse/emulator/virtual_controllers.h"
#include "emulator_fixture.h"

namespace orvex::test {
namespace {

using Fixture = FixtureDefinitions;

// One chip under test, with what the read-protection test needs to choose RD_DIS bits and the
// words expected to survive.
struct Shape {
    const char* chip;
    int key_block;         // a read-protectable key block
    bool half_protection;  // its two halves are read-protected separately
};

// Lets GoogleTest print the chip name for a parameter instead of its raw bytes.
std::ostream& operator<<(std::ostream& os, const Shape& s) {
    return os << s.chip;
}

// SetUp builds ctrl once the definitions folder and file path exist; ctrl is declared last so that
// it is destroyed before them.
class RsController : public ::testing::TestWithParam<Shape> {
  protected:
    void SetUp() override {
        ctrl = make_virtual_controller(chip_description(GetParam().chip), file);
    }

    const BlockDefinition& row(int id) const { return ctrl->Blocks.BLOCKS.at(id); }
    // At least the eight data words are filled even if BLOCK0 is shorter; dovrin's BLOCK0 has nine
    // words, so there the result is 9.
    std::size_t program_words_of_block0() const {
        return std::max<std::size_t>(8, static_cast<std::size_t>(row(0).len));
    }
    // Programs BLOCK0 (never coded) with `word0` and `word1`, the rest zero.
    void burn_block0(std::uint32_t word0, std::uint32_t word1) {
        // Zero bits burn nothing, so the words not named here leave earlier burns in place.
        std::vector<std::uint32_t> words(program_words_of_block0(), 0);
        words[0] = word0;
        words[1] = word1;
        program_rs_block(*ctrl, 0, words);
    }
    // Reads zero after a completed command; after a refused program command it still holds the
    // value written.
    std::uint32_t cmd() { return ctrl->read_reg(*ctrl->REGS.EFUSE_CMD_REG); }

    Fixture defs;
    ScratchDir dir;
    fs::path file = dir / "efuse.bin";
    std::shared_ptr<EmulateEfuseControllerBase> ctrl;
};

// Drops the check words from an encoded block. `words` must hold at least `n` entries.
BlockWords first_words(const std::vector<std::uint32_t>& words, int n) {
    return BlockWords(words.begin(), words.begin() + n);
}

TEST_P(RsController, BlockWithMatchingCheckWordsReachesTheReadRegistersAndTheFile) {
    const auto data = pattern_bytes(32, 1);
    const auto words = coding::rs_encode_block(data);
    program_rs_block(*ctrl, 2, words);

    EXPECT_EQ(ctrl->read_block(2), first_words(words, 8));
    EXPECT_EQ(cmd(), 0u);
    // The data words of the program buffer are cleared; the check words the block did not cover
    // keep their values until the next burn.
    const std::uint32_t pgm = *ctrl->REGS.EFUSE_PGM_DATA0_REG;
    // On dovrin this covers nine words, so the first check register is expected to be cleared
    // there as well.
    for (std::uint32_t i = 0; i < program_words_of_block0(); ++i)
        EXPECT_EQ(ctrl->read_reg(pgm + 4 * i), 0u);
    // Offset 0x28 is 40 bytes, which is word 10, one of the check words.
    EXPECT_EQ(ctrl->read_reg(pgm + 0x28), words[10]);

    auto next_run = make_virtual_controller(chip_description(GetParam().chip), file);
    EXPECT_EQ(next_run->read_block(2), first_words(words, 8));
    EXPECT_EQ(next_run->mem(), ctrl->mem());
}

TEST_P(RsController, WrongCheckWordsChangeNeitherReadRegistersNorFile) {
    auto words = coding::rs_encode_block(pattern_bytes(32, 9));
    // Word 9 lies past the eight data words, so the data stays intact and only the check fails.
    words[9] ^= 0x100;
    const auto file_before = read_file(file);
    try {
        program_rs_block(*ctrl, 2, words);
        ADD_FAILURE() << "bad check words were accepted";
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), "Error in coding scheme data");
    }
    EXPECT_EQ(ctrl->read_block(2), BlockWords(8, 0));
    EXPECT_EQ(read_file(file), file_before);
    // The exception leaves program_rs_block before its read command, so the register still holds
    // 0xA: program bit 1 plus block 2 in the bits above.
    EXPECT_EQ(cmd(), 0x2u | (2u << 2));  // the command is left as written
}

TEST_P(RsController, ShortBlockTakesOnlyItsOwnWords) {
    const auto words = coding::rs_encode_block(pattern_bytes(32, 5));
    program_rs_block(*ctrl, 1, words);
    // The buffer holds eight data words, but block 1 takes only as many as its definition gives;
    // the surplus must not spill into block 2.
    EXPECT_EQ(ctrl->read_block(1), first_words(words, row(1).len));
    EXPECT_EQ(ctrl->read_block(2), BlockWords(8, 0));  // the next block's registers
}

TEST_P(RsController, WriteProtectedBlockStaysBlank) {
    // Protection has to be burned first. The check words sent afterwards are valid, so a blank
    // block can only come from the protection.
    burn_block0(1U << *row(2).write_disable_bit, 0);
    program_rs_block(*ctrl, 2, coding::rs_encode_block(pattern_bytes(32, 2)));
    EXPECT_EQ(ctrl->read_block(2), BlockWords(8, 0));
}

TEST_P(RsController, FieldWriteProtectionTakesEffectFromTheNextProgramming) {
    // Protecting FLAG_B in the same cycle still lets its first bit through ...
    burn_block0(1U << Fixture::FLAG_B_WR_DIS, 1U << 12);
    EXPECT_EQ(ctrl->read_efuse(1), 1U << 12);
    // ... and from then on only its neighbours can be burned.
    burn_block0(0, Fixture::FLAG_A | Fixture::FLAG_B);
    // The burn asked for 0xF100. Bit 8 goes through, bits 13 to 15 are dropped, and bit 12 remains
    // from the first burn, giving 0x1100.
    EXPECT_EQ(ctrl->read_efuse(1), Fixture::FLAG_A | 1U << 12);
    // The second burn sent zero for word 0, yet the protection bit stays: burned bits add up and
    // are not cleared.
    EXPECT_EQ(ctrl->read_efuse(0), 1U << Fixture::FLAG_B_WR_DIS);
}

TEST_P(RsController, ReadProtectionBlanksTheKeyBlockForGood) {
    const Shape shape = GetParam();
    const auto key = coding::rs_encode_block(pattern_bytes(32, 40));
    const auto other = coding::rs_encode_block(pattern_bytes(32, 80));
    program_rs_block(*ctrl, shape.key_block, key);
    program_rs_block(*ctrl, 2, other);

    const auto& rd_bits = row(shape.key_block).read_disable_bit.bits();
    burn_block0(0, 1U << rd_bits.at(0));
    BlockWords expected(8, 0);
    // The first bit blanks words 0 to 3 only, so words 4 to 7 of the key must still be readable.
    if (shape.half_protection) std::copy(key.begin() + 4, key.begin() + 8, expected.begin() + 4);
    EXPECT_EQ(ctrl->read_block(shape.key_block), expected);
    EXPECT_EQ(ctrl->read_block(2), first_words(other, 8));

    if (shape.half_protection) {
        burn_block0(0, 1U << rd_bits.at(1));
        EXPECT_EQ(ctrl->read_block(shape.key_block), BlockWords(8, 0));
    }
    // Reloading from the file must not bring the key back.
    auto next_run = make_virtual_controller(chip_description(shape.chip), file);
    EXPECT_EQ(next_run->read_block(shape.key_block), BlockWords(8, 0));
}

// The chip name becomes part of the test name, where GoogleTest accepts only letters, digits and
// underscores; a key such as cadrel_v3.0 would need converting first.
INSTANTIATE_TEST_SUITE_P(Chips, RsController,
                         ::testing::Values(Shape{"sorvin", 4, false}, Shape{"tamsk", 4, false},
                                           Shape{"pellix", 4, false}, Shape{"dovrin", 4, false},
                                           Shape{"rostik", 3, true}),
                         [](const auto& info) { return std::string(info.param.chip); });

class RsCommands : public ::testing::Test {
  protected:
    Fixture defs;
};

TEST_F(RsCommands, ProgramCommandIsBitOneWithTheBlockInBitsTwoToFive) {
    auto ctrl = make_virtual_controller(chip_description("sorvin"));
    const auto& r = ctrl->REGS;
    const auto words = coding::rs_encode_block(pattern_bytes(32, 11));
    for (std::uint32_t i = 0; i < words.size(); ++i)
        ctrl->write_reg(*r.EFUSE_PGM_DATA0_REG + 4 * i, words[i]);

    ctrl->write_reg(*r.EFUSE_CMD_REG, 0x4);  // neither program nor read: nothing happens
    EXPECT_EQ(ctrl->read_block(10), BlockWords(8, 0));
    EXPECT_EQ(ctrl->read_reg(*r.EFUSE_PGM_DATA0_REG), words[0]);

    // 0x2A is binary 101010: bit 1 asks for programming and 0x2A >> 2 gives block 10. The block
    // becomes readable here without a separate read command.
    ctrl->write_reg(*r.EFUSE_CMD_REG, 0x2A);
    EXPECT_EQ(ctrl->read_block(10), first_words(words, 8));

    ctrl->write_reg(*r.EFUSE_PGM_DATA0_REG, 0x5);
    ctrl->write_reg(*r.EFUSE_CMD_REG, 0x3);  // bit 1 set: programs BLOCK0
    EXPECT_EQ(ctrl->read_efuse(0), 0x5u);
}

TEST_F(RsCommands, FieldReadProtectionBlanksOnlyThatField) {
    auto ctrl = make_virtual_controller(chip_description("sorvin"));
    const auto words = coding::rs_encode_block(pattern_bytes(32, 60));
    program_rs_block(*ctrl, 3, words);
    program_rs_block(*ctrl, 0, {0, 1U << 5, 0, 0, 0, 0, 0, 0});  // RD_DIS bit of USER_WORD
    BlockWords expected = first_words(words, 8);
    // USER_WORD is word 2 of block 3 and is protected by RD_DIS bit 5, so the other seven words
    // stay readable.
    expected[2] = 0;
    EXPECT_EQ(ctrl->read_block(3), expected);
}

TEST_F(RsCommands, DovrinBlock0TakesNineWordsReachingIntoTheFirstCheckRegister) {
    auto ctrl = make_virtual_controller(chip_description("dovrin"));
    std::vector<std::uint32_t> words;
    for (std::uint32_t i = 0; i < 9; ++i) words.push_back(0x01010101U * (i + 1));
    // Left as generated, word 1 would be 0x02020202, whose low seven bits would set RD_DIS bit 1.
    words[1] = 0;  // leave RD_DIS alone
    words[0] = 0;  // and WR_DIS
    program_rs_block(*ctrl, 0, words);
    EXPECT_EQ(ctrl->read_block(0), words);
    // Offset 0x20 is word 8, the ninth word, which must be cleared after the burn like the eight
    // before it.
    EXPECT_EQ(ctrl->read_reg(*ctrl->REGS.EFUSE_PGM_DATA0_REG + 0x20), 0u);
}

}  // namespace
}  // namespace orvex::test
