/*
 * Drives a LumetController built on a FakeHost and compares the register traffic, the block error
 * state and the log text it leaves behind. A test prepares the link first, through the crystal
 * frequency, queued reads or plain register memory, then calls the controller and inspects what
 * was recorded. No real time passes, because the clock steps forward whenever it is looked at.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chips/chip_list.h"
#include "chips/lumet/controller.h"
#include "controller/fake_host.h"
#include "controller/scripted_link.h"
#include "core/fatal_error.h"

namespace orvex::test {
namespace {

constexpr std::uint32_t BASE = 0x3FF5A000;
constexpr std::uint32_t CLK = BASE + 0x0F8;
constexpr std::uint32_t CONF = BASE + 0x0FC;
constexpr std::uint32_t CMD = BASE + 0x104;
constexpr std::uint32_t DAC_CONF = BASE + 0x118;
constexpr std::uint32_t DEC_STATUS = BASE + 0x11C;

struct LumetRig {
    LumetRig() : host(4), controller(host, lumet::classic_registers(), stepping_clock()) {
        // A write to CMD is recorded but leaves the register at 0, so the wait after a command
        // ends; if 0x2 stuck, the programming test would end in a time-out.
        host.link->self_clearing.insert(CMD);
    }
    // Must stay declared before the controller, which is constructed from it.
    FakeHost host;
    LumetController controller;
};

TEST(LumetController, ProgramsWithTheCrystalsClocksThenReads) {
    LumetRig rig;
    rig.host.link->crystal_mhz = 40;
    EXPECT_FALSE(rig.controller.write_efuses(3));
    const std::vector<Access> expected = {
        update_of(DAC_CONF, 0xFF, 80),
        update_of(CLK, 0x00FF, 160),
        update_of(CLK, 0xFF00, 255),
        write_of(CONF, 0x5A5A),
        write_of(CMD, 0x2),
        write_of(CONF, 0x5AA5),
        write_of(CMD, 0x1),
    };
    EXPECT_EQ(rig.host.link->changes(), expected);
}

TEST(LumetController, UnsupportedCrystalStopsBeforeAnyRegisterAccess) {
    LumetRig rig;
    rig.host.link->crystal_mhz = 25;
    try {
        rig.controller.write_efuses(1);
        ADD_FAILURE() << "25 MHz accepted";
    } catch (const FatalError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "The eFuse supports only xtal=26M, 40M and 80M (xtal was 25).");
    }
    // Asking for the crystal is counted apart from register accesses, so the check itself does not
    // show up here.
    EXPECT_TRUE(rig.host.link->accesses.empty());
}

TEST(LumetController, OneZeroReadOfTheCommandRegisterIsIdle) {
    LumetRig rig;
    // The first poll sees busy and the second idle, so the command goes out after two reads; the
    // third read finds the queue empty and gets the register's own 0.
    rig.host.link->script[CMD] = {0x1, 0x0};
    rig.controller.efuse_read();
    const std::vector<Access> expected = {
        {Access::read, CMD}, {Access::read, CMD}, write_of(CONF, 0x5AA5),
        write_of(CMD, 0x1),  {Access::read, CMD},
    };
    EXPECT_EQ(rig.host.link->accesses, expected);
}

TEST(LumetController, BusyControllerTimesOut) {
    LumetRig rig;
    rig.host.link->self_clearing.clear();
    rig.host.link->mem[CMD] = 0x100;  // any set bit counts as busy
    try {
        rig.controller.wait_efuse_idle();
        ADD_FAILURE() << "no time-out";
    } catch (const FatalError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Timed out waiting for eFuse controller command to complete");
    }
}

TEST(LumetController, CodingSchemeFromBlock0Word6) {
    // Just the low two bits count: 0xFFFFFFFD ends in binary 01 and gives 1, while binary 11 is
    // reported as scheme 0.
    const std::vector<std::pair<std::uint32_t, int>> cases = {
        {0x0, 0}, {0x1, 1}, {0x2, 2}, {0x3, 0}, {0xFFFFFFFD, 1},
    };
    for (const auto& [word, scheme] : cases) {
        LumetRig rig;
        rig.host.link->efuse_words[6] = word;
        EXPECT_EQ(rig.controller.read_coding_scheme(), scheme) << std::hex << word;
    }
}

TEST(LumetController, DecoderStatusFailsEveryCodedBlock) {
    LogCapture log;
    LumetRig rig;
    rig.host.errors[0] = {4, false};  // not the decoder's to change
    // One set bit fails BLOCK1 to BLOCK3 together, with an error count of 0.
    rig.host.link->mem[DEC_STATUS] = 0x001;
    EXPECT_TRUE(rig.controller.get_coding_scheme_warnings());
    const std::vector<std::pair<int, bool>> expected = {
        {4, false}, {0, true}, {0, true}, {0, true}};
    EXPECT_EQ(rig.host.errors, expected);
    EXPECT_EQ(log.text(),
              "Error(s) in BLOCK1 [ERRORS:0 FAIL:True]\n"
              "Error(s) in BLOCK2 [ERRORS:0 FAIL:True]\n"
              "Error(s) in BLOCK3 [ERRORS:0 FAIL:True]\n"
              "\n"
              "EFUSE_REG_DEC_STATUS        0x00000001\n");
}

TEST(LumetController, DecoderStatusAboveBit11IsIgnored) {
    LogCapture log;
    LumetRig rig;
    rig.host.errors[2] = {0, true};  // a previous report's failure is cleared
    // Bits 12 to 15 alone, so the part that counts is 0.
    rig.host.link->mem[DEC_STATUS] = 0xF000;
    EXPECT_FALSE(rig.controller.get_coding_scheme_warnings());
    EXPECT_EQ(rig.host.errors[2], std::make_pair(0, false));
    EXPECT_EQ(log.text(), "");
}

}  // namespace
}  // namespace orvex::test
