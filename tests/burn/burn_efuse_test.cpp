/*
 * Follows the command that burns fields by name from its list of targets, through staging and the
 * confirmation, to the read-back check. The exact text is compared up to the point where the burn
 * starts, and field values and burned_blocks afterwards. Refusals are tested at several stages:
 * bad names, a value that cannot be burned, incompatible settings and a declined prompt. All of
 * these must end with no write bits pending, so that a later burn cannot pick up leftovers.
 */
#include "ops/burn_efuse.h"

#include <gtest/gtest.h>

#include "burn_chip.h"
#include "core/fatal_error.h"

namespace orvex {
namespace {

using testing::BurnEfuses;
using testing::ConfirmInput;
using testing::FakeLink;
using testing::LogCapture;

class BurnEfuseTest : public ::testing::Test {
  protected:
    std::shared_ptr<FakeLink> link = std::make_shared<FakeLink>();
    // Built from link, which therefore has to be declared first.
    BurnEfuses efuses{link};
};

TEST_F(BurnEfuseTest, Block0FieldIsListedStagedBurnedAndChecked) {
    LogCapture log;
    burn_efuse(efuses, {{"FLASH_TWEAK", BigInt(5)}});
    const std::string text = log.text();
    // Cuts the log where the burn itself begins, so the comparison covers just the listing and the
    // staging lines.
    EXPECT_EQ(text.substr(0, text.find("\nCheck all blocks")),
              "The eFuses to burn:\n"
              "  from BLOCK0\n"
              "     - FLASH_TWEAK\n"
              "\n"
              "Burning eFuses:\n"
              "    - 'FLASH_TWEAK' (FLASH_TWEAK description) 0x0 -> 0x5\n\n");
    EXPECT_NE(text.find("Reading updated eFuses...\nChecking eFuses...\nSuccessful.\n"),
              std::string::npos);
    EXPECT_EQ(efuses["FLASH_TWEAK"].get(), EfuseValue(BigInt(5)));
}

TEST_F(BurnEfuseTest, CodedBlockListsTheFieldsLeftBehindFivePerLine) {
    LogCapture log;
    burn_efuse(efuses, {{"USR_C", BigInt(1)}, {"FLASH_TWEAK", BigInt(1)}, {"USR_A", BigInt(2)}});
    const std::string text = log.text();
    // Fields are grouped by block, and inside a block they keep the order of the call, so USR_C
    // precedes USR_A. Block 5 has eight fields; the two being burned leave six, printed as five
    // and one. BLOCK0 gets no warning, as its fields can still be burned later.
    EXPECT_EQ(text.substr(0, text.find("    - 'USR_C'")),
              "The eFuses to burn:\n"
              "  from BLOCK0\n"
              "     - FLASH_TWEAK\n"
              "  from BLOCK5\n"
              "     - USR_C\n"
              "     - USR_A\n"
              "    ATTENTION! This BLOCK uses NOT the NONE coding scheme and after 'BURN', these "
              "efuses can not be burned in the feature:\n"
              "               ['USR_B', 'USR_D', 'USR_E', 'USR_F', 'USR_G']\n"
              "               ['CUSTOM_MAC']\n"
              "\n"
              "Burning eFuses (see 'ATTENTION!' above):\n");
    EXPECT_TRUE(log.has("Successful."));
}

TEST_F(BurnEfuseTest, ReadBackComparesEveryField) {
    // A read-protected field cannot be read back and does not count as a failure.
    efuses.burned(0, 1, 1U << 4);  // RD_DIS bit 4 protects HIDDEN_TRIM
    efuses.force_write_always = true;
    {
        LogCapture log;
        burn_efuse(efuses, {{"HIDDEN_TRIM", BigInt(3)}});
        // The missing read-back is reported, yet the command still ends with "Successful."
        EXPECT_TRUE(
            log.has("Efuse HIDDEN_TRIM is read-protected. Read back the burn value is not "
                    "possible.\nSuccessful.\n"));
    }
    // Returns the setting to its unset state, so that the failing burn below runs without it.
    efuses.force_write_always.reset();
    // A BLOCK0 bit that never burns is reported field by field and the command fails.
    efuses.stuck_low_mask[0] = 0x1;
    LogCapture log;
    try {
        // The request is for bit 0 of WR_DIS, which the mask holds low. The read-back therefore
        // gives 0x00000000 against the wanted 0x00000001, and the command throws after listing the
        // field.
        burn_efuse(efuses, {{"WR_DIS", BigInt(1)}});
        ADD_FAILURE();
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), "The burn was not successful.");
    }
    EXPECT_TRUE(
        log.has("Checking eFuses...\n0x00000000 -> 0x00000001 Efuse WR_DIS failed to "
                "burn. Protected?\n"));
}

TEST_F(BurnEfuseTest, ProtectionBitsAddedToBurnedOnesCountAsBurned) {
    // Bit 0 of WR_DIS is already burned and the request is for 4, that is bit 2. The read-back
    // gives 1 | 4 = 5, which differs from 4 but contains every requested bit, so the check passes.
    efuses.burned(0, 0, 0x1);
    LogCapture log;
    burn_efuse(efuses, {{"WR_DIS", BigInt(4)}, {"FLASH_TWEAK", BigInt(2)}});
    // The line shows the value asked for, not the 5 that results.
    EXPECT_TRUE(log.has("(WR_DIS description) 0x00000001 -> 0x00000004\n"));
    EXPECT_TRUE(log.has("Checking eFuses...\nSuccessful.\n"));
    EXPECT_EQ(efuses["WR_DIS"].get(), EfuseValue(BigInt(5)));
    // WR_DIS went in a BLOCK0 burn of its own, after the other field.
    EXPECT_EQ(efuses.burned_blocks, (std::vector<int>{0, 0}));
}

TEST_F(BurnEfuseTest, RefusedValueLeavesNothingStaged) {
    efuses.burned(0, 3, 0x3);  // FLASH_TWEAK reads 3
    LogCapture log;
    // Going from 3 (binary 011) to 4 (binary 100) would need two burned bits to become 0 again.
    // USR_A is valid and comes first, so this also shows that its bits do not stay behind.
    EXPECT_THROW(burn_efuse(efuses, {{"USR_A", BigInt(1)}, {"FLASH_TWEAK", BigInt(4)}}),
                 FatalError);
    for (const auto& bits : efuses.pending()) EXPECT_TRUE(bits.none());
    EXPECT_TRUE(efuses.burned_blocks.empty());
}

TEST_F(BurnEfuseTest, RepeatedAndUnknownNamesFailBeforeStaging) {
    // Each occurrence after the first is reported, so three times the same name gives two entries.
    // In the second row a valid name precedes the unknown one and must not be staged.
    const std::vector<std::pair<EfuseNameValuePairs, std::string>> cases = {
        {{{"USR_A", BigInt(1)}, {"USR_A", BigInt(1)}, {"USR_A", BigInt(1)}},
         "Found repeated ['USR_A', 'USR_A'] in the name list."},
        {{{"USR_A", BigInt(1)}, {"NO_SUCH", BigInt(1)}}, "Invalid eFuse name 'NO_SUCH'."},
    };
    for (const auto& [pairs, message] : cases) {
        LogCapture log;
        try {
            burn_efuse(efuses, pairs);
            ADD_FAILURE() << message;
        } catch (const FatalError& e) {
            EXPECT_EQ(e.what(), message);
        }
        // Names are checked before the list of targets is printed, hence the empty log.
        EXPECT_EQ(log.text(), "");
        for (const auto& bits : efuses.pending()) EXPECT_TRUE(bits.none());
    }
}

TEST_F(BurnEfuseTest, IncompatibleSettingsNeedForce) {
    efuses.incompatible = true;
    {
        LogCapture log;
        try {
            burn_efuse(efuses, {{"FLASH_TWEAK", BigInt(1)}});
            ADD_FAILURE();
        } catch (const FatalError& e) {
            EXPECT_STREQ(e.what(),
                         "Incompatible eFuse settings detected, abort. (use --force flag to skip "
                         "it).");
        }
        // The refusal also clears what the command had staged, so the forced burn below starts
        // from a blank set.
        for (const auto& bits : efuses.pending()) EXPECT_TRUE(bits.none());
    }
    LogCapture log;
    // The third argument is the force switch: the incompatibility is still mentioned, but the burn
    // goes on.
    burn_efuse(efuses, {{"FLASH_TWEAK", BigInt(1)}}, true);
    EXPECT_TRUE(log.has("\nIgnore incompatible eFuse settings.\n\nCheck all blocks"));
    EXPECT_TRUE(log.has("Successful."));
}

TEST_F(BurnEfuseTest, NoticesComeBeforeTheConfirmation) {
    link->chip_name = "LUMET";
    link->revision = 300;
    // Hides the fixture's member, which was built before the link had this name; the constructor
    // picks the chip description from the name at that moment.
    BurnEfuses efuses(link);  // a LUMET set
    // Turns the question on, so the "no" supplied next is read as the answer and the burn is
    // aborted.
    efuses.do_not_confirm = false;
    ConfirmInput input("no\n");
    LogCapture log;
    EXPECT_THROW(burn_efuse(efuses, {{"UART_DOWNLOAD_DIS", BigInt(1)},
                                     {"DIS_DOWNLOAD_MODE", BigInt(1)},
                                     {"ENABLE_SECURITY_DOWNLOAD", BigInt(1)}}),
                 BurnAborted);
    // The notices have a fixed order that differs from the call, where UART_DOWNLOAD_DIS comes
    // first. Follow-up lines are indented to the width of the prefix: "ENABLE_SECURITY_DOWNLOAD ->
    // 1: " is 31 characters, and the other two prefixes are 24.
    const std::string notices =
        "ENABLE_SECURITY_DOWNLOAD -> 1: eFuses will not be read back for confirmation because "
        "this mode disables any SRAM and register operations.\n" +
        std::string(31, ' ') + "orvex will not work.\n" + std::string(31, ' ') +
        "tarvic can read/write only flash.\n"
        "DIS_DOWNLOAD_MODE -> 1: eFuses will not be read back for confirmation because this mode "
        "disables any communication with the chip.\n" +
        std::string(24, ' ') +
        "orvex/tarvic will not work because they will not be able to connect to the chip.\n"
        "UART_DOWNLOAD_DIS -> 1: eFuses will be read for confirmation, but after that connection "
        "to the chip will become impossible.\n" +
        std::string(24, ' ') + "orvex/tarvic will not work.\n";
    const std::string text = log.text();
    ASSERT_NE(text.find(notices), std::string::npos) << text;
    EXPECT_LT(text.find(notices), text.find("Type 'BURN'"));
    // The declined burn leaves nothing pending and nothing burned.
    for (const auto& bits : efuses.pending()) EXPECT_TRUE(bits.none());
    EXPECT_TRUE(efuses.burned_blocks.empty());

    // Before revision 3.0 the classic chip still accepts downloads over UART afterwards.
    link->revision = 100;
    ConfirmInput again("no\n");
    LogCapture quiet;
    // The set is not rebuilt after the revision change, so the notice must depend on the link's
    // revision at the time of the command.
    EXPECT_THROW(burn_efuse(efuses, {{"UART_DOWNLOAD_DIS", BigInt(1)}}), BurnAborted);
    EXPECT_FALSE(quiet.has("UART_DOWNLOAD_DIS -> 1"));
}

TEST_F(BurnEfuseTest, BatchModeOnlyStages) {
    efuses.use_batch_mode();
    LogCapture log;
    burn_efuse(efuses, {{"FLASH_TWEAK", BigInt(1)}});
    EXPECT_TRUE(
        log.has("\n\nBatch mode is enabled, the burn will be done at the end of the command.\n"));
    EXPECT_FALSE(log.has("Checking eFuses..."));
    // With false the staged value is read instead of the burned one: it is already 1 although no
    // block has been burned.
    EXPECT_EQ(efuses["FLASH_TWEAK"].get_bitstring(false).to_uint64(), 1U);
    EXPECT_TRUE(efuses.burned_blocks.empty());
}

TEST_F(BurnEfuseTest, LibraryTextValuesAreFormattedByTheField) {
    LogCapture log;
    // Text is read as one hex number and stored lowest byte first, so the final ff of the input
    // becomes the first byte of the field.
    burn_efuse(efuses, {{"CUSTOM_MAC", std::string("0x0102030405ff")}});
    EXPECT_EQ(efuses["CUSTOM_MAC"].get(), EfuseValue(std::string("ff 05 04 03 02 01")));
}

}  // namespace
}  // namespace orvex
