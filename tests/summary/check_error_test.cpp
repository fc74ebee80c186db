/*
 * Tests the coding error check with its recovery, and the custom MAC line, on a small fake chip.
 * The fixture writes the eFuse words into a FakeLink before it builds the chip from them, while
 * coding errors are scripted on the finished chip. run() turns one check into its log text and
 * fatal message for the tests to compare. Programming a block clears its scripted errors, so a
 * recovery can end with no errors left.
 */
#include "ops/check_error.h"

#include <gtest/gtest.h>

#include "core/fatal_error.h"
#include "ops/custom_mac.h"
#include "summary/read_chip.h"

namespace orvex::testing {
namespace {

class CheckErrorTest : public ::testing::Test {
  protected:
    CheckErrorTest() {
        link->mem[word_addr(0, 0)] = 0x2;      // DIS_DOWNLOAD_MODE write-protected
        link->mem[word_addr(0, 1)] = 1U << 7;  // DIS_DOWNLOAD_MODE
        // The low byte comes first, so this word is the bytes 11 22 33 44 of CUSTOM_MAC.
        link->mem[word_addr(2, 0)] = 0x44332211;
        chip = std::make_unique<ReadChip>(link);
    }

    // Runs check_error; gives the log and the fatal message ("" when it succeeded).
    std::pair<std::string, std::string> run(bool recovery, bool do_not_confirm = true) {
        LogCapture log;
        std::string error;
        try {
            commands::check_error(*chip, recovery, do_not_confirm);
        } catch (const FatalError& e) {
            error = e.what();
        }
        return {log.text(), error};
    }

    std::shared_ptr<FakeLink> link = std::make_shared<FakeLink>();
    std::unique_ptr<ReadChip> chip;
};

// 56 zeros and 8 digits make the 64 hex digits of a 32-byte block; word 0 stands last because the
// highest word is printed first.
const std::string kUsrLine = "BLOCK2 : BLOCK_USR_DATA [ERRORS:3 FAIL:1]         = 0x" +
                             std::string(56, '0') + "44332211 (writable)\n";

TEST_F(CheckErrorTest, NoErrors) {
    auto [log, error] = run(false);
    EXPECT_EQ(log, "No errors detected.\n");
    EXPECT_EQ(error, "");
}

TEST_F(CheckErrorTest, ReportsFaultyFieldsAndBlocksWithTheirProtection) {
    chip->errors[0] = {1, true};
    // DIS_DOWNLOAD_MODE sits at bit 7 of word 1, so block 0 is reported by field, while block 2 is
    // reported as a whole.
    chip->block0_error_word1 = 1U << 7;
    chip->errors[2] = {3, true};
    auto [log, error] = run(false);
    EXPECT_EQ(log,
              "Error(s) in BLOCK...\n"
              "BLOCK0 : DIS_DOWNLOAD_MODE                        = 1        (not writable)\n" +
                  kUsrLine +
                  "Not all errors can be fixed because some fields are write-protected!\n");
    EXPECT_EQ(error, "Error(s) were detected in eFuses.");
    EXPECT_TRUE(chip->burned_blocks.empty());
}

TEST_F(CheckErrorTest, RecoveryReburnsFaultyBlocksHighestFirstWithOneConfirmation) {
    chip->errors[0] = {1, true};
    chip->block0_error_word1 = 1U << 7;
    chip->errors[2] = {3, true};
    chip->use_batch_mode();  // recovery is never deferred
    ConfirmInput input("BURN\n");
    auto [log, error] = run(true, false);
    EXPECT_EQ(error, "");
    EXPECT_EQ(chip->burned_blocks, (std::vector<int>{2, 0}));
    EXPECT_EQ(link->mem[word_addr(2, 0)], 0x44332211u);
    const std::string prompt = "Type 'BURN' (all capitals) to continue.";
    // First and last position agree, so the prompt is not repeated although two blocks are burned.
    EXPECT_EQ(log.find(prompt), log.rfind(prompt));
    EXPECT_NE(log.find("Recovery of block coding errors. "), std::string::npos);
    EXPECT_LT(log.find(kUsrLine), log.find(prompt));
    EXPECT_EQ(log.substr(log.size() - 20), "No errors detected.\n");
    EXPECT_EQ(log.find("Check all blocks for burn"), std::string::npos);
}

TEST_F(CheckErrorTest, RecoverySkipsEmptyBlocksAndAsksNothing) {
    // Block 1 holds zeros, so there is nothing to burn again; its errors stay and the check still
    // fails.
    chip->errors[1] = {2, false};
    auto [log, error] = run(true, false);
    EXPECT_EQ(error, "Error(s) were detected in eFuses.");
    EXPECT_TRUE(chip->burned_blocks.empty());
    EXPECT_EQ(log.find("BURN"), std::string::npos);
}

TEST_F(CheckErrorTest, DeclinedRecoveryBurnsNothing) {
    chip->errors[2] = {3, true};
    ConfirmInput input("no\n");
    LogCapture log;
    // Called without run(), because the exception type itself is checked here.
    EXPECT_THROW(commands::check_error(*chip, true, false), BurnAborted);
    EXPECT_TRUE(chip->burned_blocks.empty());
}

TEST_F(CheckErrorTest, CustomMacLine) {
    LogCapture log;
    commands::get_custom_mac(*chip);
    EXPECT_EQ(log.text(), "Custom MAC Address: 11 22 33 44 00 00\n");
}

}  // namespace
}  // namespace orvex::testing
