/*
 * Runs the whole burn cycle of an eFuse set on a fake chip: fields are saved, burn_all() checks
 * the blocks, asks for confirmation, burns from the highest block down to BLOCK0 and reads
 * everything back. BLOCK0 goes last, and its protection bits can be held back for a second burn,
 * so that an earlier failure leaves them unwritten. The later tests cover the parts around the
 * cycle: the confirmation prompt, the policy for forced writes, lookups and reconnecting. Results
 * are read from the blocks burned, the program words and the exact log.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/fatal_error.h"
#include "efuse/model/burn_progress.h"
#include "efuse/model/efuse_block_base.h"
#include "fake_chip.h"

namespace orvex {
namespace {

using testing::ConfirmInput;
using testing::FakeLink;
using testing::LogCapture;
using testing::TestEfuses;

// Printed by each burn that gets as far as checking the blocks, even when it then finds nothing to
// do.
const std::string kCheckHeader =
    "\nCheck all blocks for burn...\nidx, BLOCK_NAME,          Conclusion\n";
// The leading full stop and space are what confirm() puts after a text that does not end in a line
// break; burn_all() shows no text of its own before them.
const std::string kPrompt =
    ". \nThis is an irreversible operation!\nType 'BURN' (all capitals) to continue.\n";

class BurnCycle : public ::testing::Test {
  protected:
    // The link must be declared before the set, since members are initialised in this order and
    // the set is built from it.
    std::shared_ptr<FakeLink> link = std::make_shared<FakeLink>();
    TestEfuses efuses{link};

    // Each test starts with the prompt switched on and protection bits postponed; those that are
    // about something else switch the prompt off themselves.
    void SetUp() override {
        efuses.do_not_confirm = false;
        efuses.postpone = true;
    }
};

TEST_F(BurnCycle, NothingPendingAsksNothing) {
    ConfirmInput input("BURN\n");
    LogCapture log;
    EXPECT_TRUE(efuses.burn_all());
    EXPECT_EQ(log.text(), kCheckHeader + "Nothing to burn, see messages above.\n");
    // The stream still stands at its start, so an answer meant for a later question would not be
    // lost.
    EXPECT_EQ(input.stream().tellg(), 0);  // the answer was not read
    EXPECT_TRUE(efuses.burned_blocks.empty());
}

// The comparison is exact: case, a trailing space and extra letters all count. An abort comes
// after the block check but before any register is written.
TEST_F(BurnCycle, AnythingButBurnAbortsAndBurnsNothing) {
    for (const char* answer : {"burn\n", "BURN \n", "", "\n", "BURNING\n"}) {
        SCOPED_TRACE(answer);
        efuses["FLASH_TWEAK"].save(BigInt(1));
        ConfirmInput input(answer);
        LogCapture log;
        EXPECT_THROW(efuses.burn_all(), BurnAborted);
        EXPECT_EQ(log.text(), kCheckHeader +
                                  "[00] BLOCK0               is empty, will burn the new value\n" +
                                  kPrompt + "Aborting.\n");
        EXPECT_TRUE(efuses.burned_blocks.empty());
        EXPECT_TRUE(link->writes().empty());
    }
}

// A carriage return at the end of the answer is ignored, though a trailing space is not. The check
// lists blocks from 0 up, while the burn goes the other way, 2 and then 0.
TEST_F(BurnCycle, ConfirmedBurnWritesHighestBlockFirstAndRereads) {
    efuses["USER_WORD"].save(Bytes{1, 2, 3, 4});
    efuses["FLASH_TWEAK"].save(BigInt(5));
    ConfirmInput input("BURN\r\n");
    LogCapture log;
    EXPECT_TRUE(efuses.burn_all());
    EXPECT_EQ(efuses.burned_blocks, (std::vector<int>{2, 0}));
    EXPECT_EQ(log.text(),
              kCheckHeader + "[00] BLOCK0               is empty, will burn the new value\n" +
                  "[02] BLOCK_USR_DATA       is empty, will burn the new value\n" + kPrompt +
                  "BURN BLOCK2  - OK (write block == read block)\n"
                  "BURN BLOCK0  - OK (write block == read block)\n"
                  "Reading updated eFuses...\n");
    // Fields show what was read back; nothing is pending any more.
    EXPECT_EQ(efuses["FLASH_TWEAK"].get(), EfuseValue(BigInt(5)));
    EXPECT_EQ(efuses["USER_WORD"].get(), EfuseValue(std::string("01 02 03 04")));
    for (const auto& block : efuses.blocks) EXPECT_TRUE(block->write_bits.none());
}

TEST_F(BurnCycle, ProgressNamesEachBlockInBurnOrderToThisThreadsObserverOnly) {
    efuses["USER_WORD"].save(Bytes{1, 2, 3, 4});
    efuses["FLASH_TWEAK"].save(BigInt(5));
    efuses["WR_DIS"].save(BigInt(1U << 7));  // postponed: BLOCK0 in two burns, one step
    efuses.do_not_confirm = true;
    std::vector<std::string> steps;
    // The observer is followed as long as this object lives, so it has to stay in scope until
    // burn_all() has returned.
    burn_progress::Scope follow([&](const burn_progress::Step& step) {
        steps.push_back(step.reading_back ? "read back"
                                          : step.block + " " + std::to_string(step.index) + "/" +
                                                std::to_string(step.count));
    });
    std::vector<std::string> other_thread;
    // The second observer is installed and removed on its own thread before the burn starts. It
    // must receive no step, and it must not displace the observer of this thread.
    std::thread([&] {
        burn_progress::Scope other(
            [&](const burn_progress::Step& step) { other_thread.push_back(step.block); });
    }).join();
    LogCapture log;
    efuses.burn_all();
    EXPECT_EQ(steps, (std::vector<std::string>{"BLOCK_USR_DATA 1/2", "BLOCK0 2/2", "read back"}));
    EXPECT_TRUE(other_thread.empty());
}

// WR_DIS is in word 0 of BLOCK0 and FLASH_TWEAK in word 2, so the two program images show which
// field went into which burn. Burning WR_DIS last keeps it from locking fields that are still to
// be written.
TEST_F(BurnCycle, PostponedProtectionBitsBurnInASecondBlock0Burn) {
    efuses["FLASH_TWEAK"].save(BigInt(5));
    efuses["WR_DIS"].save(BigInt(1U << 7));
    efuses.do_not_confirm = true;
    LogCapture log;
    efuses.burn_all();
    ASSERT_EQ(efuses.burned_blocks, (std::vector<int>{0, 0}));
    EXPECT_EQ(efuses.programs[0][0], 0U);  // WR_DIS held back
    EXPECT_EQ(efuses.programs[0][2], 5U);
    EXPECT_EQ(efuses.programs[1][0], 1U << 7);  // then WR_DIS alone
    EXPECT_EQ(efuses.programs[1][2], 0U);
    EXPECT_TRUE(log.has("Burn postponed eFuses from BLOCK0.\n"));
    EXPECT_EQ(efuses["WR_DIS"].get(), EfuseValue(BigInt(1U << 7)));
}

// With postponing off, the same two fields go out in a single program: word 0 holds 0x80 and word
// 2 holds 5.
TEST_F(BurnCycle, WithoutPostponingBlock0BurnsOnce) {
    efuses.postpone = false;
    efuses.do_not_confirm = true;
    efuses["FLASH_TWEAK"].save(BigInt(5));
    efuses["WR_DIS"].save(BigInt(1U << 7));
    LogCapture log;
    efuses.burn_all();
    ASSERT_EQ(efuses.burned_blocks, (std::vector<int>{0}));
    EXPECT_EQ(efuses.programs[0][0], 1U << 7);
    EXPECT_EQ(efuses.programs[0][2], 5U);
}

// A second BLOCK0 burn is made when there is something to postpone, not merely because postponing
// is switched on.
TEST_F(BurnCycle, OnlyOrdinaryBlock0FieldsBurnOnce) {
    efuses.do_not_confirm = true;
    efuses["FLASH_TWEAK"].save(BigInt(5));
    LogCapture log;
    efuses.burn_all();
    EXPECT_EQ(efuses.burned_blocks, (std::vector<int>{0}));
    EXPECT_FALSE(log.has("Burn postponed eFuses from BLOCK0."));
}

// Block 1 is tried three times and then ends the cycle, so BLOCK0 is not touched and its data
// stays pending. The updated eFuses are not read back either.
TEST_F(BurnCycle, KeyBlockFailureStopsBeforeBlock0) {
    efuses.do_not_confirm = true;
    efuses.failing_blocks.insert(1);
    efuses["BLOCK_KEY0"].save(Bytes(32, 0x11));
    efuses["FLASH_TWEAK"].save(BigInt(5));
    LogCapture log;
    try {
        efuses.burn_all();
        FAIL() << "no error";
    } catch (const FatalError& e) {
        EXPECT_EQ(std::string(e.what()), "Error(s) were detected in eFuses");
    }
    EXPECT_EQ(efuses.burned_blocks, (std::vector<int>{1, 1, 1}));
    EXPECT_FALSE(log.has("Reading updated eFuses..."));
    EXPECT_TRUE(efuses.blocks[0]->write_bits.any());
}

// After a failed first BLOCK0 burn the held-back fields would be forgotten, so the log gives a
// command that burns them later. It carries the values that were asked for: 1 << 7 appears as
// 0x00000080.
TEST_F(BurnCycle, Block0FailureWithPostponedFieldsGivesAdvice) {
    efuses.do_not_confirm = true;
    efuses.failing_blocks.insert(0);
    efuses["FLASH_TWEAK"].save(BigInt(5));
    efuses["WR_DIS"].save(BigInt(1U << 7));
    efuses["DIS_DOWNLOAD_MODE"].save(BigInt(1));
    LogCapture log;
    EXPECT_THROW(efuses.burn_all(), FatalError);
    EXPECT_TRUE(
        log.has("The postponed eFuses were not burned due to an error.\n"
                "\t1. Try to fix a coding error by this cmd:\n"
                "\t   'orvex check-error --recovery'\n"
                "\t2. Then run the cmd to burn all postponed eFuses:\n"
                "\t   'orvex burn-efuse WR_DIS 0x00000080 DIS_DOWNLOAD_MODE 0b1'\n"));
    // Only the first BLOCK0 burn ran; the protection bits were never written.
    for (const auto& program : efuses.programs) EXPECT_EQ(program[0], 0U);
}

// In batch mode burn_all() returns false to say that nothing was burned, and the data stays
// pending. The same call after leaving batch mode burns it, without the field being saved again.
TEST_F(BurnCycle, BatchModeDefersEverything) {
    efuses.use_batch_mode();
    efuses["FLASH_TWEAK"].save(BigInt(5));
    LogCapture log;
    EXPECT_FALSE(efuses.burn_all(true));
    EXPECT_EQ(log.text(),
              "\nBatch mode is enabled, the burn will be done at the end of the command.\n");
    EXPECT_TRUE(efuses.burned_blocks.empty());
    EXPECT_TRUE(efuses.blocks[0]->write_bits.any());

    efuses.leave_batch_mode();
    efuses.do_not_confirm = true;
    EXPECT_TRUE(efuses.burn_all(true));
    EXPECT_EQ(efuses.burned_blocks, (std::vector<int>{0}));
}

TEST(Confirm, TextsAndSkipping) {
    {
        LogCapture log;
        // Passing true skips the question: the warning is still shown, but the line asking for an
        // answer is left out and no input is read.
        KovaEfusesBase::confirm("Recovery of block coding errors", true);
        EXPECT_EQ(log.text(),
                  "Recovery of block coding errors. \nThis is an irreversible operation!\n");
    }
    {
        LogCapture log;
        KovaEfusesBase::confirm("Burn keys\n", true);
        EXPECT_EQ(log.text(), "Burn keys\n\nThis is an irreversible operation!\n");
    }
    {
        ConfirmInput input("BURN\nsecond line\n");
        LogCapture log;
        EXPECT_NO_THROW(KovaEfusesBase::confirm("", false));
        std::string rest;
        std::getline(input.stream(), rest);
        EXPECT_EQ(rest, "second line");  // exactly one line was consumed
    }
}

// The option has three states. Unset gives the plain error, false adds a hint about the option,
// and true logs the message and lets the caller go on.
TEST(ErrorPolicy, ForceWriteAlways) {
    TestEfuses efuses(std::make_shared<FakeLink>());
    struct Case {
        std::optional<bool> force;
        std::string error;
        std::string log;
    };
    const Case cases[] = {
        {std::nullopt, "bad thing", ""},
        {false, "bad thing(use '--force-write-always' option to ignore it)", ""},
        {true, "", "bad thing Skipped because '--force-write-always' option.\n"},
    };
    for (const auto& c : cases) {
        efuses.force_write_always = c.force;
        LogCapture log;
        std::string error;
        try {
            efuses.print_error_msg("bad thing");
        } catch (const FatalError& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(log.text(), c.log);
    }
}

TEST(SetQueries, LookupBlocksAndVersions) {
    auto link = std::make_shared<FakeLink>();
    // Word 2 of BLOCK0 is set before the set reads it. The block version is the major number times
    // 100 plus the minor, so major 3 with no minor field gives 300.
    link->mem[0x1008] = 3U << 11;  // BLK_VERSION_MAJOR 3
    TestEfuses efuses(link);
    EXPECT_THROW(efuses["NO_SUCH_FIELD"], EfuseNotFound);
    EXPECT_EQ(efuses.get_index_block_by_name("BLOCK4"), 1);
    // A block is found by its alias as well as by its main name, and an unknown name gives an
    // empty result where an unknown field throws.
    EXPECT_EQ(efuses.get_index_block_by_name("BLOCK_USR_DATA"), 2);
    EXPECT_EQ(efuses.get_index_block_by_name("BLOCK9"), std::nullopt);
    EXPECT_EQ(efuses.get_block_version(), 300);  // no BLK_VERSION_MINOR
    EXPECT_EQ(efuses.get_chip_version(), 0);
    efuses.blocks[2]->num_errors = 4;
    EXPECT_EQ(efuses.get_block_errors(2), std::make_pair(4, false));
}

TEST(SetQueries, ReconnectUsesThePortAndResetMode) {
    auto link = std::make_shared<FakeLink>();
    TestEfuses efuses(link);
    std::string seen;
    auto replacement = std::make_shared<FakeLink>();
    // The detector is shared by all sets, not held by this one, and it refers to local variables
    // of this test. It therefore has to be removed before the test ends.
    KovaEfusesBase::set_chip_detector(
        [&](const std::string& port, int baud, const std::string& mode) {
            seen = port + " " + std::to_string(baud) + " " + mode;
            return replacement;
        });
    // The USB product id decides the connect mode, so it must be set before reconnecting; this one
    // leads to usb-reset.
    link->pid = USB_JTAG_SERIAL_PID;
    LogCapture log;
    EXPECT_EQ(efuses.reconnect_chip(link), replacement);
    KovaEfusesBase::set_chip_detector(nullptr);
    EXPECT_EQ(seen, "/dev/ttyFAKE0 460800 usb-reset");
    // The old link's port is closed as part of reconnecting, as the replacement is opened on the
    // same port.
    EXPECT_TRUE(link->port_closed);
    EXPECT_EQ(log.text(),
              "Re-connecting...\nPort: /dev/ttyFAKE0, Baudrate: 460800, Connect mode: usb-reset\n");
}

}  // namespace
}  // namespace orvex
