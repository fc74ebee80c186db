// The chips whose sets differ in kind: the classic chip's coding and optional lists, the early
// revisions of YSOLT, the two definition files of CADREL, and the summary's closing text.
#include <gtest/gtest.h>

#include <sstream>

#include "chips/chip_list.h"
#include "core/fatal_error.h"
#include "core/log.h"
#include "efuse/definitions/efuse_define_fields.h"
#include "efuse/model/efuse_block_base.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/sets/make_kova_efuses.h"
#include "support/log_capture.h"
#include "test_link.h"

namespace orvex {
namespace {

using testing::blank_chip;
using testing::burn_field;

// googletest builds a fresh fixture for each test, so the captured log starts empty in every
// TEST_F but keeps growing within one.
class SetTest : public ::testing::Test {
  protected:
    std::string logged() const { return log_.text(); }
    void forget_logged() { log_.clear(); }

    // Unless skip_connect is set, the set reads the link's registers while it is being built, so
    // every burn_field call has to come before this one.
    static std::unique_ptr<KovaEfusesBase> build(std::string_view key, const KovaPtr& link,
                                                 bool skip_connect = false) {
        return make_kova_efuses(chip_description(key), link, {.skip_connect = skip_connect});
    }
    // find_field leaves the set as it is, while lookup may add an optional list to it. Checks that
    // a field is absent have to go through here, or the question itself would bring the field in.
    static bool has(const KovaEfusesBase& efuses, const std::string& name) {
        return efuses.find_field(name) != nullptr;
    }

  private:
    testing::LogCapture log_;
};

// ---- LUMET ------------------------------------------------------------------------------------

TEST_F(SetTest, LumetCustomMacOnlyWithMacVersionOne) {
    auto blank = build("lumet", blank_chip("lumet"));
    EXPECT_FALSE(has(*blank, "CUSTOM_MAC"));
    EXPECT_FALSE(has(*blank, "CUSTOM_MAC_CRC"));
    // The lookup brings in the whole list.
    EXPECT_EQ(blank->lookup("CUSTOM_MAC").name, "CUSTOM_MAC");
    EXPECT_TRUE(has(*blank, "CUSTOM_MAC_CRC"));

    auto link = blank_chip("lumet");
    burn_field(*link, "lumet", "MAC_VERSION", 1);
    auto efuses = build("lumet", link);
    EXPECT_TRUE(has(*efuses, "CUSTOM_MAC"));
    EXPECT_TRUE(has(*efuses, "CUSTOM_MAC_CRC"));
}

TEST_F(SetTest, LumetAdcCalibrationOnlyWhenBlock3HoldsIt) {
    const auto& adc = chip_description("lumet").load_fields()->ADC_CALIBRATION;
    // An empty list would make front() undefined and let the loop below pass without checking a
    // field.
    ASSERT_FALSE(adc.empty());
    auto blank = build("lumet", blank_chip("lumet"));
    EXPECT_FALSE(has(*blank, adc.front().name));

    auto link = blank_chip("lumet");
    burn_field(*link, "lumet", "BLK3_PART_RESERVE", 1);
    auto efuses = build("lumet", link);
    for (const Field& r : adc) EXPECT_TRUE(has(*efuses, r.name)) << r.name;
    // The two optional lists depend on different fields: the one that brings in the calibration
    // leaves the custom MAC out.
    EXPECT_FALSE(has(*efuses, "CUSTOM_MAC"));
}

// Under 3/4 coding only six of a key block's eight words hold data.
TEST_F(SetTest, LumetKeyBlocksFollowTheCodingScheme) {
    // Six words of 4 bytes are 24 bytes, hence "bytes:24" and 192 bits; all eight give 32 bytes
    // and 256 bits.
    for (const auto& [scheme, type, bits] :
         {std::tuple{0, "bytes:32", 256}, std::tuple{1, "bytes:24", 192}}) {
        auto link = blank_chip("lumet");
        burn_field(*link, "lumet", "CODING_SCHEME", static_cast<std::uint64_t>(scheme));
        auto efuses = build("lumet", link);
        EXPECT_EQ(efuses->coding_scheme, scheme);
        for (const char* name : {"BLOCK1", "BLOCK2", "BLOCK3"}) {
            EfuseFieldBase& block = efuses->lookup(name);
            EXPECT_EQ(block.efuse_type, type) << name;
            EXPECT_EQ(block.bit_len, bits) << name;
            // The field's length and its block's length are held separately and have to agree.
            // get_block_len counts bytes, so 24 * 8 = 192 under scheme 1.
            EXPECT_EQ(efuses->blocks.at(block.block)->get_block_len() * 8, bits) << name;
        }
        // BLOCK0 keeps its seven words, 28 bytes, in both rounds: the coding shortens only blocks
        // 1 to 3.
        EXPECT_EQ(efuses->blocks.at(0)->get_block_len(), 4 * 7);
    }
}

TEST_F(SetTest, LumetRefusesAnUnsupportedCodingScheme) {
    auto link = blank_chip("lumet");
    burn_field(*link, "lumet", "CODING_SCHEME", 2);
    // The refusal comes while the set is being built, so a caller never holds a set whose block
    // lengths were worked out for an unknown coding.
    EXPECT_THROW(build("lumet", link), FatalError);
}

// ---- YSOLT ------------------------------------------------------------------------------------

TEST_F(SetTest, YsoltEarlyRevisionFieldsUpToVersion11) {
    // The version is 100 * major + minor, so the two rounds give 101 and 102. They sit on either
    // side of the limit: 101 still has the early fields, 102 does not.
    for (const auto& [minor, expected] : {std::pair{1, true}, std::pair{2, false}}) {
        auto link = blank_chip("ysolt");
        burn_field(*link, "ysolt", "WAFER_VERSION_MAJOR", 1);
        burn_field(*link, "ysolt", "WAFER_VERSION_MINOR", static_cast<std::uint64_t>(minor));
        auto efuses = build("ysolt", link);
        EXPECT_EQ(efuses->get_chip_version(), 100 + minor);
        for (const char* name : {"ECC_CONST_TIME_EN", "FLASH_CS_SETUP_CYCLES", "GLITCH_RESET_EN"})
            EXPECT_EQ(has(*efuses, name), expected) << name << " at v1." << minor;
    }
}

// ---- CADREL -----------------------------------------------------------------------------------

TEST_F(SetTest, CadrelDefinitionsByChipRevision) {
    // Only one of the two definition files has this field, so its presence tells which file was
    // loaded, independently of the logged line.
    const std::string v3_only = "RECOVERY_BOOTLOADER_FLASH_SECTOR_0_1";
    struct Case {
        int revision;
        bool skip_connect;
        const char* line;
        bool v3;
    };
    // A revision is 100 * major + minor: 299 prints as v2.99 and is the last to take the older
    // definitions, 300 is the first to take the newer ones. In the last case revision 0 is never
    // asked for, and the set falls back to v3.0.
    for (const Case& c : {Case{299, false, "Loading eFuses for CADREL v2.99...\n", false},
                          Case{300, false, "Loading eFuses for CADREL v3.0...\n", true},
                          Case{301, false, "Loading eFuses for CADREL v3.1...\n", true},
                          Case{102, false, "Loading eFuses for CADREL v1.2...\n", false},
                          Case{0, true, "Loading eFuses for CADREL v3.0...\n", true}}) {
        // The check below looks at the very start of the log, so the lines of the previous case
        // have to go first.
        forget_logged();
        auto link = blank_chip("cadrel");
        link->revision = c.revision;
        auto efuses = build("cadrel", link, c.skip_connect);
        // rfind with position 0 can match only at index 0, which makes this a "starts with" test;
        // whatever is logged after the line is ignored.
        EXPECT_EQ(logged().rfind(c.line, 0), 0u) << logged();
        EXPECT_EQ(has(*efuses, v3_only), c.v3) << c.revision;
        // The revision is asked for once per set, and not at all when nothing may be read from the
        // chip.
        EXPECT_EQ(link->revision_calls, c.skip_connect ? 0 : 1);
    }
}

// ---- Chip rules of the burn cycle ------------------------------------------------------------

TEST_F(SetTest, ChipBurnRulesComeWithTheSet) {
    // The vectors are compared element by element, so the order of the names is checked as well as
    // their presence.
    const std::vector<std::string> usual = {"WR_DIS",
                                            "RD_DIS",
                                            "ENABLE_SECURITY_DOWNLOAD",
                                            "DIS_DOWNLOAD_MODE",
                                            "SPI_BOOT_CRYPT_CNT",
                                            "SECURE_BOOT_EN"};
    EXPECT_EQ(build("sorvin", blank_chip("sorvin"))->postponed_block0_fields(), usual);
    EXPECT_EQ(build("wexa", blank_chip("wexa"))->postponed_block0_fields(),
              (std::vector<std::string>{"WR_DIS", "RD_DIS", "ENABLE_SECURITY_DOWNLOAD",
                                        "DIS_DOWNLOAD_MODE", "SECURE_BOOT_EN"}));
    EXPECT_EQ(build("lumet", blank_chip("lumet"))->postponed_block0_fields(),
              (std::vector<std::string>{"WR_DIS", "RD_DIS", "UART_DOWNLOAD_DIS", "ABS_DONE_1",
                                        "FLASH_CRYPT_CNT"}));

    // QUARN's ROM cannot start with both USB JTAG switches burned.
    auto quarn = build("quarn", blank_chip("quarn"));
    // save only stages a value and nothing is burned here, so the check has to judge staged
    // values. One switch alone is accepted; the second completes the forbidden pair.
    quarn->lookup("DIS_USB_JTAG").save(true);
    EXPECT_FALSE(quarn->is_efuses_incompatible_for_burn());
    quarn->lookup("DIS_USB_SERIAL_JTAG").save(true);
    EXPECT_TRUE(quarn->is_efuses_incompatible_for_burn());
    // The same two fields exist here without the restriction, so the rule belongs to the chip's
    // set and not to the field names.
    auto zerret = build("zerret", blank_chip("zerret"));
    zerret->lookup("DIS_USB_JTAG").save(true);
    zerret->lookup("DIS_USB_SERIAL_JTAG").save(true);
    EXPECT_FALSE(zerret->is_efuses_incompatible_for_burn());
}

// ---- Summary closing text ---------------------------------------------------------------------

TEST_F(SetTest, SummaryClosingText) {
    // `burned` lists the fields to set before the set is built; left empty, the chip stays blank.
    struct Case {
        std::string_view key;
        std::vector<std::pair<const char*, int>> burned;
        std::string text;
    };
    const std::string gpio45 =
        "Flash voltage (VDD_SPI) determined by GPIO45 on reset (GPIO45=High: VDD_SPI pin is "
        "powered from internal 1.8V LDO\nGPIO45=Low or NC: VDD_SPI pin is powered directly from "
        "VDD3P3_RTC_IO via resistor Rspi. Typically this voltage is 3.3 V).";
    // The fields are weighed in order. Without the FORCE field the pin decides, whatever the
    // others hold. With it, a clear XPD field means the regulator is off; with both set, TIEH
    // picks the voltage: 0 gives 1.8V, 1 gives 3.3V. Chips without such a choice return an empty
    // text.
    const std::vector<Case> cases = {
        {"lumet",
         {},
         "Flash voltage (VDD_SDIO) determined by GPIO12 on reset (High for 1.8V, Low/NC for 3.3V)"},
        {"lumet",
         {{"XPD_SDIO_FORCE", 1}},
         "Flash voltage (VDD_SDIO) internal regulator disabled by efuse."},
        {"lumet",
         {{"XPD_SDIO_FORCE", 1}, {"XPD_SDIO_REG", 1}},
         "Flash voltage (VDD_SDIO) set to 1.8V by efuse."},
        {"lumet",
         {{"XPD_SDIO_FORCE", 1}, {"XPD_SDIO_REG", 1}, {"XPD_SDIO_TIEH", 1}},
         "Flash voltage (VDD_SDIO) set to 3.3V by efuse."},
        {"pellix", {}, gpio45},
        {"quarn", {}, gpio45},
        {"pellix",
         {{"VDD_SPI_FORCE", 1}},
         "Flash voltage (VDD_SPI) internal regulator disabled by efuse."},
        {"quarn",
         {{"VDD_SPI_FORCE", 1}, {"VDD_SPI_XPD", 1}},
         "Flash voltage (VDD_SPI) set to 1.8V by efuse."},
        {"pellix",
         {{"VDD_SPI_FORCE", 1}, {"VDD_SPI_XPD", 1}, {"VDD_SPI_TIEH", 1}},
         "Flash voltage (VDD_SPI) set to 3.3V by efuse."},
        {"sorvin", {}, ""},
        {"cadrel", {}, ""},
    };
    for (const Case& c : cases) {
        // Each case gets its own link, since a value burned for one case would otherwise still be
        // set in the next.
        auto link = blank_chip(c.key);
        for (const auto& [name, value] : c.burned) burn_field(*link, c.key, name, value);
        EXPECT_EQ(build(c.key, link)->summary(), c.text) << c.key;
    }
}

}  // namespace
}  // namespace orvex
