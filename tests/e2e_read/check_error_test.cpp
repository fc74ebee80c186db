// `check-error` of the built program on eFuse files whose error registers report faults, and
// the other small read commands. The virtual controller never changes its error registers, so
// a recovery there re-burns the blocks but the second report still finds the errors.
#include <gtest/gtest.h>

#include "e2e_read/read_runs.h"

namespace orvex::testing {
namespace {

// ulvar register offsets.
constexpr std::uint32_t kBlock0 = 0x02C;      // BLOCK0 read word 0 (WR_DIS)
// Data blocks lie 0x20 bytes apart, eight 32-bit words each, so BLOCK5 is two blocks on: 0x07C + 2
// * 0x20 = 0x0BC.
constexpr std::uint32_t kBlock3 = 0x07C;      // BLOCK_USR_DATA
constexpr std::uint32_t kBlock5 = 0x0BC;      // BLOCK_KEY1
constexpr std::uint32_t kRepeatErr0 = 0x17C;  // errors of BLOCK0 word 1
constexpr std::uint32_t kRsErr0 = 0x1C0;      // blocks 1 to 8, four bits each
// Block n owns the four bits from 4 * (n - 1): the low three count its errors, the top one is its
// fail flag. Block 2 has bits 4 to 7, so bit 7 is its fail flag; the counts of blocks 3 and 5
// start at bits 8 and 16. Multiplying a OneError constant gives a higher count: 2 *
// kBlock3OneError is 0x200, two errors.
constexpr std::uint32_t kBlock2Fail = 1u << 7;
constexpr std::uint32_t kBlock3OneError = 1u << 8;
constexpr std::uint32_t kBlock5OneError = 1u << 16;

const std::string kFailed = "A fatal error occurred: Error(s) were detected in eFuses.";

// Builds the expected register line for one block or field. The number is padded to two columns,
// so block 0 reads "BLOCK0 : "; the tests depend on that spacing.
std::string error_line(int block, const std::string& name, const std::string& value,
                       bool writable) {
    return "BLOCK" + ljust(std::to_string(block), 2) + ": " + ljust(name, 40) + " = " +
           ljust(value, 8) + (writable ? " (writable)" : " (not writable)");
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The search moves on by one character, so overlapping matches count as well.
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// No image is saved first: the program starts without an e.bin, and that must read as a blank
// chip. Comparing the whole text after the banner also rules out extra output.
TEST(CheckErrorRun, BlankChipsHaveNoErrors) {
    for (const std::string& chip : all_chips()) {
        SCOPED_TRACE(chip);
        ScratchDir dir;
        const auto run = run_program(dir, virtual_chip(chip, dir / "e.bin", {"check-error"}));
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(after_banner(run.out, "check-error"), "No errors detected.\n");
    }
}

TEST(CheckErrorRun, ReportsFlaggedFieldsAndBlocks) {
    // A block prints as 64 hex digits with word 0 at the right end, so a value in the first word
    // follows 56 zeros.
    const std::string block3_bits = "0x" + std::string(56, '0') + "11223344";
    const std::string zero_bits = "0x" + std::string(64, '0');
    struct Case {
        std::string what;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> words;
        std::vector<std::string> lines;  // in this order
        bool write_protected;
    };
    // A fail flag and an error count are reported separately: 0x280 in the error register gives
    // BLOCK2 a failure with no count, and BLOCK3 two errors without a failure. In the last case
    // the bit set in WR_DIS must turn BLOCK3's line to "(not writable)" and bring the
    // write-protection warning.
    const std::vector<Case> cases = {
        {"a BLOCK0 field",
         {{kRepeatErr0, 0x1}},
         {"Error(s) in BLOCK0 [ERRORS:1 FAIL:True].", error_line(0, "RD_DIS", "0", true)},
         false},
        {"two blocks",
         {{kRsErr0, kBlock2Fail | 2 * kBlock3OneError}, {kBlock3, 0x11223344}},
         {"Error(s) in BLOCK2 [ERRORS:0 FAIL:True].", "Error(s) in BLOCK3 [ERRORS:2 FAIL:False].",
          error_line(2, "BLOCK_SYS_DATA [ERRORS:0 FAIL:1]", zero_bits, true),
          error_line(3, "BLOCK_USR_DATA [ERRORS:2 FAIL:0]", block3_bits, true)},
         false},
        {"a write-protected block",
         {{kRsErr0, 2 * kBlock3OneError}, {kBlock3, 0x11223344}, {kBlock0, 1u << 22}},
         {error_line(3, "BLOCK_USR_DATA [ERRORS:2 FAIL:0]", block3_bits, false)},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        EfuseImage image(512);
        for (const auto& [offset, value] : c.words) image.word(offset, value);
        image.save(dir / "e.bin");
        const auto run = run_program(dir, virtual_chip("ulvar", dir / "e.bin", {"check-error"}));
        EXPECT_EQ(run.code, 2);
        const std::string printed = after_banner(run.out, "check-error");
        std::size_t at = 0;
        for (const auto& line : c.lines) {
            // The search resumes at the last match, which enforces the order of the lines. A
            // missing line leaves the position alone, so the lines after it are still checked.
            const std::size_t found = printed.find(line + "\n", at);
            EXPECT_NE(found, std::string::npos) << line << "\n" << printed;
            if (found != std::string::npos) at = found;
        }
        // Compared with the flag rather than just expected, so the warning must also be absent
        // when nothing is write-protected.
        EXPECT_EQ(
            has(printed, "Not all errors can be fixed because some fields are write-protected!\n"),
            c.write_protected);
        EXPECT_FALSE(has(printed, "No errors detected."));
        EXPECT_TRUE(has(run.out + run.err, kFailed));
    }
}

TEST(CheckErrorRun, ClassicChipReportsItsCodedBlocks) {
    ScratchDir dir;
    // lumet: a non-zero decoder status (+0x11C) marks blocks 1 to 3; BLOCK3 (+0x078) holds data.
    EfuseImage(288).words({{0x11C, 0x1}, {0x078, 0xDEADBEEF}}).save(dir / "e.bin");
    const auto run = run_program(dir, virtual_chip("lumet", dir / "e.bin", {"check-error"}));
    EXPECT_EQ(run.code, 2);
    const std::string printed = after_banner(run.out, "check-error");
    const std::string zero_bits = "0x" + std::string(64, '0');
    // The one status bit gives no count and no block number, so all three blocks fail with
    // ERRORS:0, BLOCK3's data notwithstanding. Unlike on ulvar, the "Error(s) in" line here ends
    // without a full stop.
    for (const std::string& line :
         {std::string("Error(s) in BLOCK1 [ERRORS:0 FAIL:True]\n"),
          error_line(1, "BLOCK1 [ERRORS:0 FAIL:1]", zero_bits, true) + "\n",
          error_line(2, "BLOCK2 [ERRORS:0 FAIL:1]", zero_bits, true) + "\n",
          error_line(3, "BLOCK3 [ERRORS:0 FAIL:1]", "0x" + std::string(56, '0') + "deadbeef",
                     true) +
              "\n"}) {
        EXPECT_TRUE(has(printed, line)) << line << printed;
    }
    // BLOCK0 is not covered by the decoder status, so it must have no register line.
    EXPECT_FALSE(has(printed, "BLOCK0 :"));
    EXPECT_TRUE(has(run.out + run.err, kFailed));
}

// Each test starts from a fresh image, runs the recovery through run(), and compares
// blocks_in_file() with the same range of before_ to see whether the data survived.
class RecoveryRun : public ::testing::Test {
  protected:
    // Blocks 3 and 5 hold data and report one error each.
    void SetUp() override {
        // Both blocks need data, since recovery passes over empty ones. The error register becomes
        // 0x10100, and BLOCK5's value goes into its last word, at + 28.
        EfuseImage(512)
            .words({{kRsErr0, kBlock3OneError | kBlock5OneError},
                    {kBlock3, 0x11223344},
                    {kBlock5 + 28, 0x55667788}})
            .save(efuse());
        before_ = read_file(efuse());
    }
    std::filesystem::path efuse() const { return dir_ / "e.bin"; }
    // The words in `global` go ahead of check-error, so they may be options or whole commands;
    // `input` answers the confirmation prompt.
    ProgramRun run(std::vector<std::string> global, const std::string& input = "") {
        global.insert(global.end(), {"check-error", "--recovery"});
        return run_program(dir_, virtual_chip("ulvar", efuse(), global), input);
    }
    // The read registers of the data blocks as the file holds them.
    std::string blocks_in_file() const {
        // Positions count back from the end of the 512-byte file: registers 0x02C up to 0x15C are
        // the 304 bytes from 164 on. The error registers, from 0x17C, are outside this range.
        return read_file(efuse()).substr(512 - 0x15C, 0x15C - 0x02C);
    }

    ScratchDir dir_;
    std::string before_;
};

TEST_F(RecoveryRun, ReburnsFaultyBlocksFromTheHighestDownAfterOneConfirmation) {
    const auto result = run({}, "BURN\n");
    const std::string& out = result.out;
    // The space before the first line break is part of the printed text.
    EXPECT_EQ(count(out, "Recovery of block coding errors. \nThis is an irreversible operation!\n"),
              1u)
        << out;
    EXPECT_EQ(count(out, "Type 'BURN' (all capitals) to continue."), 1u);
    const std::size_t block5 = out.find("BURN BLOCK5  - OK");
    const std::size_t block3 = out.find("BURN BLOCK3  - OK");
    EXPECT_NE(block5, std::string::npos) << out;
    EXPECT_NE(block3, std::string::npos);
    EXPECT_LT(block5, block3);
    EXPECT_FALSE(has(out, "Check all blocks for burn"));
    // The data is burned again as it was read.
    EXPECT_EQ(blocks_in_file(), before_.substr(512 - 0x15C, 0x15C - 0x02C));
    // The second report still sees the unchanged error registers; the blocks were burned again,
    // so the failure comes after burning began.
    EXPECT_EQ(result.code, 3);
    EXPECT_TRUE(has(out + result.err, kFailed));
}

TEST_F(RecoveryRun, DoNotConfirmSkipsTheQuestion) {
    const auto result = run({"--do-not-confirm"});
    EXPECT_TRUE(
        has(result.out, "Recovery of block coding errors. \nThis is an irreversible operation!\n"));
    EXPECT_FALSE(has(result.out, "Type 'BURN'"));
    EXPECT_TRUE(has(result.out, "BURN BLOCK5  - OK"));
    EXPECT_TRUE(has(result.out, "BURN BLOCK3  - OK"));
}

TEST_F(RecoveryRun, DecliningLeavesTheChipAsItWas) {
    const auto result = run({}, "no\n");
    // Declining has its own exit code: 1, against 2 for errors found with nothing burned and 3
    // once burning has begun.
    EXPECT_EQ(result.code, 1) << result.err;
    EXPECT_TRUE(has(result.out, "Aborting."));
    EXPECT_FALSE(has(result.out, "BURN BLOCK"));
    EXPECT_EQ(blocks_in_file(), before_.substr(512 - 0x15C, 0x15C - 0x02C));
}

TEST_F(RecoveryRun, BurnCommandsOnTheLineDoNotDeferIt) {
    // Two burn commands switch batch mode on; the recovery still burns at once.
    const auto result = run(
        {"--do-not-confirm", "burn-bit", "BLOCK_SYS_DATA2", "0", "burn-bit", "BLOCK_KEY4", "0"});
    // Only the text after check-error's banner counts, because the burn-bit commands ahead of it
    // may print batch messages of their own.
    const std::string printed = after_banner(result.out, "check-error");
    EXPECT_TRUE(has(printed, "BURN BLOCK5  - OK")) << result.out;
    EXPECT_TRUE(has(printed, "BURN BLOCK3  - OK"));
    EXPECT_FALSE(has(printed, "Batch mode is enabled"));
    EXPECT_FALSE(has(printed, "Check all blocks for burn"));
}

// BLOCK2 is flagged but holds only zeros, so there is nothing to burn again and no question is
// asked. BURN is supplied all the same: a recovery that did start would go through and be caught
// by the checks below.
TEST(CheckErrorRun, RecoverySkipsEmptyBlocks) {
    ScratchDir dir;
    EfuseImage(512).word(kRsErr0, kBlock2Fail).save(dir / "e.bin");
    const auto run = run_program(
        dir, virtual_chip("ulvar", dir / "e.bin", {"check-error", "--recovery"}), "BURN\n");
    EXPECT_EQ(run.code, 2);
    EXPECT_FALSE(has(run.out, "Recovery of block coding errors"));
    EXPECT_FALSE(has(run.out, "BURN BLOCK"));
    EXPECT_TRUE(has(run.out + run.err, kFailed));
}

TEST(ReadCommandsRun, SummaryMarksFaultyBlocksAndWarns) {
    ScratchDir dir;
    EfuseImage(512).word(kRsErr0, kBlock2Fail).save(dir / "e.bin");
    const auto run = run_program(dir, virtual_chip("ulvar", dir / "e.bin", {"summary"}));
    // The same fault makes check-error exit with 2; summary only warns and still succeeds.
    EXPECT_EQ(run.code, 0) << run.err;
    const std::string printed = after_banner(run.out, "summary");
    // The coding check prints its findings at once, ahead of the table.
    const std::size_t report = printed.find("Error(s) in BLOCK2 [ERRORS:0 FAIL:True].\n");
    const std::size_t table = printed.find("EFUSE_NAME (Block) Description");
    EXPECT_NE(report, std::string::npos) << printed;
    EXPECT_LT(report, table);
    // The mark follows the block name on the row of a field stored in BLOCK2; the leading line
    // break ties the match to the start of a row.
    EXPECT_TRUE(has(printed, "\nOPTIONAL_UNIQUE_ID (BLOCK2)[error] ")) << printed;
    EXPECT_TRUE(
        printed.ends_with("\n\n\nWARNING: Coding scheme has encoding bit error warnings\n"));
}

TEST(ReadCommandsRun, CustomMacInAddressOrder) {
    ScratchDir dir;
    // CUSTOM_MAC: BLOCK3 word 6 and the low half of word 7.
    EfuseImage(512)
        .words({{kBlock3 + 24, 0x0A0B0C0D}, {kBlock3 + 28, 0x00000F0E}})
        .save(dir / "e.bin");
    const auto run = run_program(dir, virtual_chip("ulvar", dir / "e.bin", {"get-custom-mac"}));
    EXPECT_EQ(run.code, 0) << run.err;
    // Each word is read lowest byte first: 0x0A0B0C0D gives 0d:0c:0b:0a, then the low half 0x0F0E
    // gives 0e:0f.
    EXPECT_EQ(after_banner(run.out, "get-custom-mac"),
              "Custom MAC Address: 0d:0c:0b:0a:0e:0f (OK)\n");
}

}  // namespace
}  // namespace orvex::testing
