/*
 * Runs RsController against a scripted link for many chips and compares register writes, block
 * error state, log text and exception messages with expected values. A Rig ties one chip's
 * registers and traits to a FakeHost; a test loads error registers or queued reads into the link,
 * calls the controller, then inspects the recorded accesses. Chip differences sit in case tables,
 * with a fresh Rig per case so that no state carries over. The last test goes through
 * read_or_recover_connection, where the link drops during a read and the host's reconnect and
 * field states decide the ending.
 */
#include "efuse/controller/rs_controller.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "chips/chip_list.h"
#include "controller/fake_host.h"
#include "controller/scripted_link.h"
#include "core/fatal_error.h"
#include "efuse/controller/lost_connection.h"

namespace orvex::test {
namespace {

// Turns a chip without these traits into an exception naming the key, instead of a null
// dereference in the Rig.
const ControllerTraits& traits_of(const std::string& key) {
    const ControllerTraits* traits = chip_description(key).controller;
    if (traits == nullptr) throw std::invalid_argument("no Reed-Solomon controller: " + key);
    return *traits;
}

// One chip's controller over a scripted link whose command register finishes every command at
// once.
struct Rig {
    // The host gets one error entry per block in the chip's list, since its bounds-checked
    // set_block_errors throws for a block number beyond them. The chip's description must hold a
    // command register, because it is dereferenced here.
    explicit Rig(const std::string& key)
        : regs(chip_description(key).regs),
          host(static_cast<int>(chip_description(key).blocks.BLOCKS.size())),
          controller(host, regs, traits_of(key), stepping_clock()) {
        host.link->self_clearing.insert(*regs.EFUSE_CMD_REG);
    }
    std::uint32_t at(std::uint32_t offset) const { return regs.DR_REG_EFUSE_BASE + offset; }

    const EfuseDefineRegisters& regs;
    FakeHost host;
    RsController controller;
};

TEST(RsController, ProgramsABlockThenClearsTheBufferAndReadsBack) {
    Rig rig("sorvin");
    rig.controller.efuse_program(10);

    // The program command is 0x2 with the block number from bit 2 up: 10 * 4 + 2 = 0x2A. The value
    // written to 0x1CC beforehand differs between programming (0x5A5A) and reading (0x5AA5).
    std::vector<Access> expected = {write_of(rig.at(0x1CC), 0x5A5A), write_of(rig.at(0x1D4), 0x2A)};
    for (std::uint32_t word = 0; word < 8; ++word) {
        // Eight zero words wipe the program buffer, leaving nothing of this block for the next
        // burn.
        expected.push_back(write_of(rig.at(4 * word), 0));
    }
    expected.push_back(write_of(rig.at(0x1CC), 0x5AA5));
    // The 1000 is the delay in microseconds requested after the read command; it takes part in the
    // comparison, so dropping it fails the test.
    expected.push_back(write_of(rig.at(0x1D4), 0x1, 1000));
    EXPECT_EQ(rig.host.link->changes(), expected);
    // Every command waits for an idle controller before and after.
    EXPECT_EQ(rig.host.link->accesses.front(), (Access{Access::read, rig.at(0x1D4)}));
    EXPECT_EQ(rig.host.link->accesses.back(), (Access{Access::read, rig.at(0x1D4)}));
}

TEST(RsController, ProgramCommandCarriesTheBlockNumber) {
    for (const auto& [block, command] :
         std::vector<std::pair<int, std::uint32_t>>{{0, 0x2}, {1, 0x6}, {10, 0x2A}}) {
        Rig rig("tamsk");
        rig.controller.efuse_program(block);
        const std::vector<Access> changes = rig.host.link->changes();
        ASSERT_GE(changes.size(), 2U);
        EXPECT_EQ(changes[1], write_of(rig.at(0x1D8), command)) << "block " << block;
    }
}

TEST(RsController, WriteEfusesReportsTheDecoderResultSilently) {
    LogCapture log;
    Rig rig("ulvar");
    // Bit 7 is the top bit of the second four-bit group. Programming does not touch this register,
    // so the value is still there when the result is read.
    rig.host.link->mem[rig.at(0x1C0)] = 0x80;  // BLOCK2 failed
    EXPECT_TRUE(rig.controller.write_efuses(2));
    EXPECT_EQ(rig.host.errors[2], std::make_pair(0, true));
    EXPECT_EQ(log.text(), "");
}

TEST(RsController, IdleNeedsTwoClearReadsInARow) {
    Rig rig("sorvin");
    const std::uint32_t cmd = rig.at(0x1D4);
    // The single clear read after 0x1 is followed by 0x2, which starts the count afresh, so the
    // wait ends at the fifth read and not earlier.
    rig.host.link->script[cmd] = {0x1, 0x0, 0x2, 0x0, 0x0};
    rig.controller.wait_efuse_idle();
    EXPECT_EQ(rig.host.link->reads_of(cmd), 5);

    // A register that is clear on every other read never counts as idle.
    Rig flicker("sorvin");
    // The queue has to outlast the time-out: once it is empty, reads return the register's stored
    // 0, and two of those would count as idle.
    for (int i = 0; i < 1000; ++i) {
        flicker.host.link->script[cmd].push_back(i % 2 == 0 ? 0x0 : 0x1);
    }
    EXPECT_THROW(flicker.controller.wait_efuse_idle(), FatalError);
}

// What each chip says when its controller stays busy, and how it ends its error lines.
TEST(RsController, PerChipTimeOutAndErrorLine) {
    const std::string timeout = "Timed out waiting for eFuse controller command to complete";
    // The flag covers the error line alone, not the time-out text: pellix ends the first with a
    // period and the second without. Wexa also spells Efuse differently.
    const std::vector<std::tuple<std::string, std::string, bool>> cases = {
        {"sorvin", timeout + ".", true},
        {"wexa", "Timed out waiting for Efuse controller command to complete", false},
        {"rostik", timeout, false},
        {"tamsk", timeout, false},
        {"pellix", timeout, true},
        {"quarn", timeout, true},
        {"ulvar", timeout, true},
        {"vesko", timeout, true},
        {"ysolt", timeout, true},
        {"zerret", timeout, true},
        {"bramik", timeout, true},
        {"cadrel", timeout, true},
        {"dovrin", timeout, true},
    };
    for (const auto& [key, message, period] : cases) {
        LogCapture log;
        Rig rig(key);
        rig.host.link->mem[*rig.regs.EFUSE_RD_RS_ERR0_REG] = 0x1;  // BLOCK1: 1 error
        rig.controller.get_coding_scheme_warnings();
        // A corrected error prints its own line and nothing more, as register values follow when a
        // block failed or debug mode is on.
        EXPECT_EQ(log.text(),
                  std::string("Error(s) in BLOCK1 [ERRORS:1 FAIL:False]") + (period ? ".\n" : "\n"))
            << key;

        rig.host.link->self_clearing.clear();
        // Stored directly, so the controller looks busy from the first poll and efuse_read times
        // out before it sends anything; hence the empty list of changes below.
        rig.host.link->mem[*rig.regs.EFUSE_CMD_REG] = 0x2;
        try {
            rig.controller.efuse_read();
            ADD_FAILURE() << key << ": no time-out";
        } catch (const FatalError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
        EXPECT_TRUE(rig.host.link->changes().empty()) << key;
    }
}

TEST(RsController, TimingSetUpWritesTheChipsFields) {
    struct Case {
        std::string key;
        int xtal;
        std::vector<std::array<std::uint32_t, 3>> updates;  // offset, mask, value
    };
    // Values are in field units, not shifted into place: mask 0x1FE00 is eight bits wide and 255
    // fills it. Sorvin and tamsk get the same numbers at different offsets. Rostik adds one field
    // that follows the crystal, 5 per MHz: 26 gives 130 and 40 gives 200. Going from 40 to 80 MHz
    // doubles the pellix values, such as 20736 to 41472. An empty list means that the set-up must
    // change no register.
    const std::vector<Case> cases = {
        {"sorvin",
         40,
         {{0x1E8, 0x1FE00, 255},
          {0x1E8, 0xFF, 40},
          {0x1F0, 0xFFFF00, 12288},
          {0x1F4, 0xFFFF, 400}}},
        {"tamsk",
         48,
         {{0x1EC, 0x1FE00, 255},
          {0x1EC, 0xFF, 40},
          {0x1F4, 0xFFFF00, 12288},
          {0x1F8, 0xFFFF, 400}}},
        {"rostik",
         26,
         {{0x108, 0x1FE00, 255},
          {0x108, 0xFF, 40},
          {0x114, 0xFFFF00, 12288},
          {0x118, 0xFFFF, 400},
          {0x110, 0xFF00, 130}}},
        {"rostik",
         40,
         {{0x108, 0x1FE00, 255},
          {0x108, 0xFF, 40},
          {0x114, 0xFFFF00, 12288},
          {0x118, 0xFFFF, 400},
          {0x110, 0xFF00, 200}}},
        {"pellix",
         40,
         {{0x1F4, 0xFF, 1},
          {0x1F0, 0xFFFF0000, 400},
          {0x1F0, 0xFF, 1},
          {0x1F0, 0xFF00, 2},
          {0x1E8, 0xFF, 80},
          {0x1F4, 0xFFFF00, 20736},
          {0x1F8, 0xFFFF, 128},
          {0x1EC, 0xFF00, 2},
          {0x1EC, 0xFF, 1}}},
        {"pellix",
         80,
         {{0x1F4, 0xFF, 2},
          {0x1F0, 0xFFFF0000, 800},
          {0x1F0, 0xFF, 2},
          {0x1F0, 0xFF00, 4},
          {0x1E8, 0xFF, 160},
          {0x1F4, 0xFFFF00, 41472},
          {0x1F8, 0xFFFF, 256},
          {0x1EC, 0xFF00, 4},
          {0x1EC, 0xFF, 2}}},
        {"cadrel", 40, {}},
        {"dovrin", 32, {}},
    };
    for (const Case& c : cases) {
        Rig rig(c.key);
        rig.host.link->crystal_mhz = c.xtal;
        rig.controller.set_efuse_timing();
        std::vector<Access> expected;
        for (const auto& [offset, mask, value] : c.updates) {
            expected.push_back(update_of(rig.at(offset), mask, value));
        }
        EXPECT_EQ(rig.host.link->changes(), expected) << c.key << " at " << c.xtal << " MHz";
    }
}

TEST(RsController, WexaSetUpNeitherChecksTheCrystalNorWritesTiming) {
    Rig rig("wexa");
    rig.host.link->crystal_mhz = 7;
    rig.controller.efuse_controller_setup();
    EXPECT_EQ(rig.host.link->crystal_queries, 0);
    const std::vector<Access> changes = rig.host.link->changes();
    ASSERT_EQ(changes.size(), 8U);  // only the cleared program buffer
    EXPECT_EQ(changes.front(), write_of(rig.at(0x000), 0));
    EXPECT_EQ(changes.back(), write_of(rig.at(0x01C), 0));
}

// Each chip's accepted crystals and its words for the others.
TEST(RsController, CrystalCheckPerChip) {
    struct Case {
        std::string key;
        std::vector<int> accepted;
        int refused;
        std::string message;
    };
    // Messages are compared whole, so the closing punctuation, which differs between chips, is
    // part of the expected text. A refused value may be fine elsewhere: 26 works on rostik, and
    // ysolt turns down the 40 that sorvin needs.
    const std::vector<Case> cases = {
        {"sorvin", {40}, 26, "The eFuse supports only xtal=40M (xtal was 26)."},
        {"vesko", {40}, 26, "The eFuse supports only xtal=40M (xtal was 26)."},
        {"ulvar", {40}, 26, "The eFuse supports only xtal=40M (xtal was 26"},
        {"quarn", {40}, 32, "The eFuse supports only xtal=40M (xtal was 32"},
        {"cadrel", {40}, 48, "The eFuse supports only xtal=40M (xtal was 48"},
        {"tamsk", {40, 48}, 26, "The eFuse supports only xtal=40M and 48M (xtal was 26"},
        {"ysolt", {32}, 40, "The eFuse supports only xtal=32M (xtal was 40"},
        {"zerret", {32}, 40, "The eFuse supports only xtal=32M (xtal was 40"},
        {"bramik", {32}, 40, "The eFuse supports only xtal=32M (xtal was 40"},
        {"dovrin", {32}, 26, "The eFuse supports only xtal=32M (xtal was 26"},
        {"rostik", {26, 40}, 32, "The eFuse supports only xtal=26M and 40M (xtal was 32)"},
        {"pellix",
         {80, 40, 20},
         26,
         "The eFuse supports only xtal=80M, 40M and 20M (xtal was 26)."},
    };
    for (const Case& c : cases) {
        for (int xtal : c.accepted) {
            Rig rig(c.key);
            rig.host.link->crystal_mhz = xtal;
            EXPECT_NO_THROW(rig.controller.efuse_controller_setup()) << c.key << " " << xtal;
        }
        Rig rig(c.key);
        rig.host.link->crystal_mhz = c.refused;
        try {
            rig.controller.efuse_controller_setup();
            ADD_FAILURE() << c.key << " accepted " << c.refused << " MHz";
        } catch (const FatalError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        // The refusal has to come before the program buffer is cleared or timing is written; the
        // crystal query is not a register access and does not count.
        EXPECT_TRUE(rig.host.link->accesses.empty()) << c.key;
    }
}

TEST(RsController, ErrorReportOfTheCommonTable) {
    LogCapture log;
    Rig rig("ulvar");
    // One hex digit per block, lowest first: the low three bits count errors and the top bit is
    // the failure. The digit 9 for BLOCK2 is binary 1001, so 1 error and a failure; the leading 3
    // is BLOCK8.
    rig.host.link->mem[rig.at(0x1C0)] = 0x30000092;  // BLOCK1 2 errors, BLOCK2 fail + 1, BLOCK8 3
    rig.host.link->mem[rig.at(0x1C4)] = 0x58;        // BLOCK9 fail, BLOCK10 5 errors
    EXPECT_TRUE(rig.controller.get_coding_scheme_warnings());

    const std::vector<std::pair<int, bool>> expected = {
        {0, false}, {2, false}, {1, true},  {0, false}, {0, false}, {0, false},
        {0, false}, {0, false}, {3, false}, {0, true},  {5, false},
    };
    EXPECT_EQ(rig.host.errors, expected);
    EXPECT_EQ(log.text(),
              "Error(s) in BLOCK1 [ERRORS:2 FAIL:False].\n"
              "Error(s) in BLOCK2 [ERRORS:1 FAIL:True].\n"
              "Error(s) in BLOCK8 [ERRORS:3 FAIL:False].\n"
              "Error(s) in BLOCK9 [ERRORS:0 FAIL:True].\n"
              "Error(s) in BLOCK10 [ERRORS:5 FAIL:False].\n"
              "\n"
              "<BLOCK0 err__regs>\n"
              "EFUSE_RD_RS_ERR0_REG        0x30000092\n"
              "EFUSE_RD_RS_ERR1_REG        0x00000058\n");
    // One read per error register for the report, one for the status print.
    EXPECT_EQ(rig.host.link->reads_of(rig.at(0x1C0)), 2);
    EXPECT_EQ(rig.host.link->reads_of(rig.at(0x1C4)), 2);
}

TEST(RsController, SilentReportUpdatesStateWithoutOutput) {
    LogCapture log;
    Rig rig("quarn");
    // BLOCK0 is counted by set bits: 0x11 has two, giving 2 errors, and the block is marked
    // failed. The register arrives as index 2 of the six words handed to the host.
    rig.host.link->mem[rig.at(0x17C + 4)] = 0x11;  // two BLOCK0 bits of word 2 disagree
    rig.host.link->mem[rig.at(0x1C0)] = 0x8;       // BLOCK1 failed
    EXPECT_TRUE(rig.controller.get_coding_scheme_warnings(true));
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(rig.host.errors[0], std::make_pair(2, true));
    EXPECT_EQ(rig.host.errors[1], std::make_pair(0, true));
    EXPECT_EQ(rig.host.block0_error_words, (std::vector<std::uint32_t>{0, 0, 0x11, 0, 0, 0}));
    // One read less than in the printed report, which reads the register again for its status
    // lines.
    EXPECT_EQ(rig.host.link->reads_of(rig.at(0x1C0)), 1);
}

TEST(RsController, CorrectedErrorsAloneDoNotFailTheReport) {
    LogCapture log;
    Rig rig("sorvin");
    rig.host.link->mem[rig.at(0x1C0)] = 0x3;   // BLOCK1: 3 errors, its fail bit (7) clear
    rig.host.link->mem[rig.at(0x1C4)] = 0x20;  // BLOCK10: 2 errors
    // The result tells of failed blocks, not of corrected errors, so counts of 3 and 2 still give
    // false, and no register values are printed.
    EXPECT_FALSE(rig.controller.get_coding_scheme_warnings());
    EXPECT_EQ(log.text(),
              "Error(s) in BLOCK1 [ERRORS:3 FAIL:False].\n"
              "Error(s) in BLOCK10 [ERRORS:2 FAIL:False].\n");
}

TEST(RsController, SorvinFailBitIsTheNextGroupsTopBit) {
    LogCapture log;
    Rig rig("sorvin");
    // BLOCK1 counts in bits 0 to 2 but fails in bit 7, and BLOCK2 fails in bit 11. Under the
    // common table bit 11 would belong to BLOCK3 instead.
    rig.host.link->mem[rig.at(0x1C0)] = 0x803;  // BLOCK1 3 errors, BLOCK2 fail (bit 11)
    rig.host.link->mem[rig.at(0x1C4)] = 0xA0;   // BLOCK9 fail (bit 7), BLOCK10 2 errors
    EXPECT_TRUE(rig.controller.get_coding_scheme_warnings(true));
    EXPECT_EQ(rig.host.errors[1], std::make_pair(3, false));
    EXPECT_EQ(rig.host.errors[2], std::make_pair(0, true));
    EXPECT_EQ(rig.host.errors[9], std::make_pair(0, true));
    // The last block has no fail bit: bit 7 of its own group is BLOCK9's.
    EXPECT_EQ(rig.host.errors[10], std::make_pair(2, false));
}

TEST(RsController, DovrinLastBlockAndNineWordBlock0) {
    LogCapture log;
    Rig rig("dovrin");
    rig.host.link->mem[rig.at(0x184)] = 0x80000001;  // repeat-error word 7: BLOCK0 word 8
    // The upper digit 0xB is binary 1011: 3 errors and a failure. The lower 5 must not be taken
    // for another block's errors, which the BLOCK8 check confirms.
    rig.host.link->mem[rig.at(0x18C)] = 0xB5;        // BLOCK9: bits 4-7; bits 0-3 not its own
    EXPECT_TRUE(rig.controller.get_coding_scheme_warnings(true));
    ASSERT_EQ(rig.host.block0_error_words.size(), 9U);
    EXPECT_EQ(rig.host.block0_error_words[8], 0x80000001U);
    EXPECT_EQ(rig.host.errors[0], std::make_pair(2, true));
    EXPECT_EQ(rig.host.errors[9], std::make_pair(3, true));
    EXPECT_EQ(rig.host.errors[8], std::make_pair(0, false));
}

TEST(RsController, RostikSingleErrorRegistersAndLinesWithoutPeriod) {
    LogCapture log;
    Rig rig("rostik");
    rig.host.link->mem[rig.at(0x080)] = 0x3;    // BLOCK0 word 1
    // Third digit, so BLOCK3; 9 is 1 error plus the failure bit. The report for this chip ends
    // after a single status line.
    rig.host.link->mem[rig.at(0x084)] = 0x900;  // BLOCK3: 1 error, failed
    EXPECT_TRUE(rig.controller.get_coding_scheme_warnings());
    EXPECT_EQ(rig.host.block0_error_words, (std::vector<std::uint32_t>{0, 0x3}));
    EXPECT_EQ(log.text(),
              "Error(s) in BLOCK0 [ERRORS:2 FAIL:True]\n"
              "Error(s) in BLOCK3 [ERRORS:1 FAIL:True]\n"
              "\n"
              "<BLOCK0 err__regs>\n"
              "EFUSE_RD_RS_ERR_REG         0x00000900\n");
}

TEST(RsController, StatusRegistersPrintedInDebugModeWithoutErrors) {
    LogCapture log;
    Rig rig("pellix");
    // Debug mode adds the register print to a report without errors but does not alter the result,
    // which stays false.
    rig.host.debug_mode = true;
    EXPECT_FALSE(rig.controller.get_coding_scheme_warnings());
    EXPECT_EQ(log.text(),
              "\n<BLOCK0 err__regs>\n"
              "EFUSE_RD_RS_ERR0_REG        0x00000000\n"
              "EFUSE_RD_RS_ERR1_REG        0x00000000\n");
}

// The read command loses the chip; what happens next depends on the reconnect and on what the
// burn was doing.
struct LostLinkCase {
    std::string name;
    std::string key;
    // When false, the host is given no second link and its reconnect throws.
    bool reconnects;
    bool secure_after_reconnect;
    std::map<std::string, FieldBurnState> fields;
    std::optional<int> exit_status;  // else the error text below
    std::string error;
    std::string output;
};

TEST(RsController, ReadCommandThatLosesTheChip) {
    // Losing the chip counts as success when this burn is what sets the field: pending and not
    // burned before. A field that was already burned does not explain the loss, and the error goes
    // up.
    const FieldBurnState burning{.burned = false, .pending = true};
    const FieldBurnState again{.burned = true, .pending = true};
    // After a reconnect that works, the original time-out is still thrown, so the read is not
    // repeated on the new link. A pending ENABLE_SECURITY_DOWNLOAD ends the run with status 0 just
    // when the new link reports secure download mode. Wexa takes the same paths with its own
    // wording.
    const std::vector<LostLinkCase> cases = {
        {"download mode burned",
         "sorvin",
         false,
         false,
         {{"DIS_DOWNLOAD_MODE", burning}},
         0,
         "",
         "Can not re-connect to the chip.\n"
         "This is the correct behavior as we are actually burning DIS_DOWNLOAD_MODE which "
         "disables the connection to the chip.\n"
         "DIS_DOWNLOAD_MODE is enabled.\nSuccessful.\n"},
        {"download mode already burned",
         "sorvin",
         false,
         false,
         {{"DIS_DOWNLOAD_MODE", again}},
         std::nullopt,
         "Failed to connect to the chip",
         "Can not re-connect to the chip.\n"},
        {"reconnect fails otherwise",
         "ulvar",
         false,
         false,
         {},
         std::nullopt,
         "Failed to connect to the chip",
         "Can not re-connect to the chip.\n"},
        {"secure download burned",
         "sorvin",
         true,
         true,
         {{"ENABLE_SECURITY_DOWNLOAD", burning}},
         0,
         "",
         "Established a connection with the chip.\nSecure download mode is enabled.\n"
         "orvex can not continue to work in Secure download mode.\n"
         "ENABLE_SECURITY_DOWNLOAD is enabled.\nSuccessful.\n"},
        {"secure download without burning it",
         "sorvin",
         true,
         true,
         {},
         std::nullopt,
         "Timed out waiting for packet header",
         "Established a connection with the chip.\nSecure download mode is enabled.\n"},
        {"reconnected",
         "tamsk",
         true,
         false,
         {{"ENABLE_SECURITY_DOWNLOAD", burning}},
         std::nullopt,
         "Timed out waiting for packet header",
         "Established a connection with the chip.\n"},
        {"wexa download mode",
         "wexa",
         false,
         false,
         {{"DIS_DOWNLOAD_MODE", burning}},
         0,
         "",
         "Can not re-connect to the chip\n"
         "This is the correct behavior as we are actually burning DIS_DOWNLOAD_MODE which "
         "disables the connection to the chip\n"
         "DIS_DOWNLOAD_MODE is enabled\nSuccessful\n"},
        {"wexa secure download",
         "wexa",
         true,
         true,
         {{"ENABLE_SECURITY_DOWNLOAD", burning}},
         0,
         "",
         "Established a connection with the chip\nSecure download mode is enabled\n"
         "orvex tool can not continue to work in Secure download mode\n"
         "ENABLE_SECURITY_DOWNLOAD is enabled\nSuccessful\n"},
    };
    for (const LostLinkCase& c : cases) {
        LogCapture log;
        Rig rig(c.key);
        const std::uint32_t cmd = *rig.regs.EFUSE_CMD_REG;
        // Throws after the write is recorded and just for value 1 on the command register, the
        // read command, so the controller's earlier writes get through.
        rig.host.link->on_write = [cmd](std::uint32_t addr, std::uint32_t value) {
            if (addr == cmd && value == 1) {
                throw FatalError("Timed out waiting for packet header");
            }
        };
        if (c.reconnects) {
            rig.host.link_after_reconnect = std::make_shared<ScriptedLink>();
            rig.host.link_after_reconnect->secure_download = c.secure_after_reconnect;
        }
        rig.host.fields = c.fields;
        try {
            // Has to end in an exception in all cases, as the host's exit_process throws as well.
            read_or_recover_connection(rig.controller, rig.host, traits_of(c.key).recovery);
            ADD_FAILURE() << c.name << ": the read went through";
        } catch (const ProcessExit& e) {
            // An empty exit_status differs from any number, so an exit where an error was expected
            // fails here.
            EXPECT_EQ(c.exit_status, e.status) << c.name;
        } catch (const FatalError& e) {
            EXPECT_FALSE(c.exit_status) << c.name;
            EXPECT_EQ(std::string(e.what()), c.error) << c.name;
        }
        EXPECT_EQ(log.text(), c.output) << c.name;
    }
}

}  // namespace
}  // namespace orvex::test
