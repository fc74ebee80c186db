#include "ops/protect_efuse.h"

#include <gtest/gtest.h>

#include "burn_chip.h"
#include "core/fatal_error.h"

namespace orvex {
namespace {

using testing::BurnEfuses;
using testing::FakeLink;
using testing::LogCapture;

class ProtectTest : public ::testing::Test {
  protected:
    std::shared_ptr<FakeLink> link = std::make_shared<FakeLink>();
    BurnEfuses efuses{link};

    // The message of the FatalError `run` raises; empty when it succeeds.
    template <typename Run>
    std::string error_of(Run run) {
        // An exception of an unrelated type is not caught here and fails the test.
        try {
            run();
        } catch (const FatalError& e) {
            return e.what();
        }
        return "";
    }
};

TEST_F(ProtectTest, KeyBlockReadProtectionFollowsItsPurpose) {
    const std::vector<std::pair<std::uint32_t, bool>> cases = {
        {0, false},  // USER
        {9, false},  // SECURE_BOOT_DIGEST0
        {5, true},   // HMAC_DOWN_ALL
        {4, true},   // XTS_AES_128_KEY
    };
    // Each case takes the next key block, because a purpose once burned cannot be set back for the
    // following case.
    int key = 0;
    for (const auto& [purpose, accepted] : cases) {
        SCOPED_TRACE(purpose);
        const std::string block = "BLOCK_KEY" + std::to_string(key);
        // Purposes are four bits apart: the third case puts 5 into KEY_PURPOSE_2 as 5 << 8 =
        // 0x500.
        efuses.burned(0, 2, purpose << (4 * key));
        LogCapture log;
        std::string error = error_of([&] { read_protect_efuse(efuses, {block}); });
        if (accepted) {
            EXPECT_EQ(error, "");
            EXPECT_FALSE(efuses[block].is_readable());
            EXPECT_TRUE(log.has("Checking eFuses...\nSuccessful.\n"));
        } else {
            EXPECT_EQ(error, block + " must be readable, stop this operation!");
            EXPECT_TRUE(efuses[block].is_readable());
        }
        ++key;
    }
    // The alias is not a name of the field; nothing is read-protected through it.
    EXPECT_EQ(error_of([&] { read_protect_efuse(efuses, {"BLOCK7"}); }),
              "Invalid eFuse name 'BLOCK7'. 'BLOCK7' is an alias of the block BLOCK_KEY3; give its "
              "eFuse name 'BLOCK_KEY3'.");
}

TEST_F(ProtectTest, ChipRulesForTheClassicChipAndTheHalfKeyChip) {
    struct Case {
        std::string chip;
        int revision;
        std::uint32_t block0_word1;
        std::string name;
        std::string error;
        bool warns;
    };
    const std::uint32_t abs_done_0 = 1U << 13, abs_done_1 = 1U << 14;
    const std::uint32_t xts_256 = 1U << 15, secure_boot = 1U << 12;
    const std::string v2_on =
        "Secure Boot V2 is on (ABS_DONE_1 = True), BLOCK2 must be readable, stop this operation!";
    const std::vector<Case> cases = {
        {"LUMET", 300, abs_done_1, "BLOCK2", v2_on, false},
        {"LUMET", 300, 0, "BLOCK2", "", true},
        {"LUMET", 300, abs_done_0 | abs_done_1, "BLOCK2", "", false},
        {"LUMET", 100, abs_done_1, "BLOCK2", "", false},
        {"ROSTIK", 0, 0, "BLOCK_KEY0", "BLOCK_KEY0 must be readable, stop this operation!", false},
        {"ROSTIK", 0, xts_256, "BLOCK_KEY0", "", false},
        {"ROSTIK", 0, xts_256 | secure_boot, "BLOCK_KEY0_HI_128",
         "BLOCK_KEY0_HI_128 must be readable, stop this operation!", false},
        {"ROSTIK", 0, 0, "BLOCK_KEY0_HI_128", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chip + " " + std::to_string(c.block0_word1) + " " + c.name);
        auto fresh_link = std::make_shared<FakeLink>();
        fresh_link->chip_name = c.chip;
        fresh_link->revision = c.revision;
        BurnEfuses chip(fresh_link);
        chip.burned(0, 1, c.block0_word1);
        LogCapture log;
        EXPECT_EQ(error_of([&] { read_protect_efuse(chip, {c.name}); }), c.error);
        EXPECT_EQ(log.has("If Secure Boot V2 is used, BLOCK2 must be readable, please stop this "
                          "operation!"),
                  c.warns);
        EXPECT_EQ(chip[c.name].is_readable(), !c.error.empty());
    }
}

TEST_F(ProtectTest, SharedBitsAreListedAndProtectedTogether) {
    efuses.burned(0, 2, 4);  // BLOCK_KEY0 holds an XTS key
    LogCapture log;
    read_protect_efuse(efuses, {"BLOCK_KEY0_HI_128", "BLOCK_KEY0"});
    // The line appears twice because each requested name prints all the fields behind its bit. The
    // fields come in table order, although the upper half was requested first.
    EXPECT_TRUE(
        log.has("Permanently read-disabling eFuses BLOCK_KEY0, BLOCK_KEY0_HI_128\n"
                "Permanently read-disabling eFuses BLOCK_KEY0, BLOCK_KEY0_HI_128\n"));
    // Both names lead to read-disable bit 0, so the result is 1 and no other block is affected.
    EXPECT_EQ(efuses["RD_DIS"].get(), EfuseValue(BigInt(1)));

    LogCapture wlog;
    // ABS_DONE_0 shares WR_DIS bit 10 with ABS_DONE_1, which therefore becomes protected without
    // being named. FLASH_TWEAK has bit 16 to itself, hence the singular "eFuse".
    write_protect_efuse(efuses, {"ABS_DONE_0", "FLASH_TWEAK"});
    EXPECT_TRUE(
        wlog.has("Permanently write-disabling eFuses ABS_DONE_0, ABS_DONE_1\n"
                 "Permanently write-disabling eFuse FLASH_TWEAK\n"));
    EXPECT_FALSE(efuses["ABS_DONE_1"].is_writeable());
    EXPECT_FALSE(efuses["FLASH_TWEAK"].is_writeable());
}

TEST_F(ProtectTest, AlreadyProtectedFieldsAreSkippedButChecked) {
    efuses.burned(0, 0, 1U << 16);  // FLASH_TWEAK write-protected
    efuses.burned(0, 1, 1U << 4);   // BLOCK2 read-protected
    LogCapture log;
    write_protect_efuse(efuses, {"FLASH_TWEAK"});
    read_protect_efuse(efuses, {"BLOCK2"});
    // The whole log is compared: a skipped field stages nothing, yet the command still goes
    // through the burn step and the final check.
    EXPECT_EQ(log.text(),
              "Efuse FLASH_TWEAK is already write protected.\n"
              "\nCheck all blocks for burn...\nidx, BLOCK_NAME,          Conclusion\n"
              "Nothing to burn, see messages above.\nChecking eFuses...\nSuccessful.\n"
              "Efuse BLOCK2 is already read protected\n"
              "\nCheck all blocks for burn...\nidx, BLOCK_NAME,          Conclusion\n"
              "Nothing to burn, see messages above.\nChecking eFuses...\nSuccessful.\n");
}

TEST_F(ProtectTest, RefusalsLeaveNothingStaged) {
    efuses.burned(0, 2, 5);  // BLOCK_KEY0: HMAC key
    // In the first two cases BLOCK_KEY0 is acceptable and the second name is the cause of the
    // refusal: FLASH_TWEAK has no read-disable bit, and BLOCK_KEY1 still has purpose 0, USER. That
    // shows the earlier name is not left staged.
    const std::vector<std::pair<std::vector<std::string>, std::string>> read_cases = {
        {{"BLOCK_KEY0", "FLASH_TWEAK"}, "This eFuse cannot be read-disabled"},
        {{"BLOCK_KEY0", "BLOCK_KEY1"}, "BLOCK_KEY1 must be readable, stop this operation!"},
        {{"BLOCK2", "BLOCK2"}, "Found repeated ['BLOCK2'] in the name list."},
    };
    for (const auto& [names, message] : read_cases) {
        LogCapture log;
        EXPECT_EQ(error_of([&] { read_protect_efuse(efuses, names); }), message);
        for (const auto& bits : efuses.pending()) EXPECT_TRUE(bits.none());
    }
    LogCapture log;
    EXPECT_EQ(error_of([&] {
                  // NO_PROTECTION has no write-disable bit in its record, while FLASH_TWEAK before
                  // it could be protected.
                  write_protect_efuse(efuses, {"FLASH_TWEAK", "NO_PROTECTION"});
              }),
              "This eFuse cannot be write-disabled");
    for (const auto& bits : efuses.pending()) EXPECT_TRUE(bits.none());
    EXPECT_TRUE(efuses.burned_blocks.empty());
}

TEST_F(ProtectTest, BatchModeStagesWithoutChecking) {
    efuses.use_batch_mode();
    LogCapture log;
    write_protect_efuse(efuses, {"FLASH_TWEAK"});
    read_protect_efuse(efuses, {"BLOCK2"});
    EXPECT_FALSE(log.has("Checking eFuses..."));
    EXPECT_EQ(efuses["WR_DIS"].get_bitstring(false).to_uint64(), 1U << 16);
    EXPECT_EQ(efuses["RD_DIS"].get_bitstring(false).to_uint64(), 1U << 4);
    efuses.leave_batch_mode();
    EXPECT_TRUE(efuses.burn_all(true));
    EXPECT_FALSE(efuses["FLASH_TWEAK"].is_writeable());
    EXPECT_FALSE(efuses["BLOCK2"].is_readable());
}

}  // namespace
}  // namespace orvex
