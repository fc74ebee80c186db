// Names a user types: the closest known names when one is wrong (whatever its case), and a
// field's value given by the name the summary shows for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/virtual_chip_runs.h"

namespace orvex::testing {
namespace {

TEST(Names, AMistypedFieldBlockOrValueNameGetsTheClosestName) {
    const Chip chip("sorvin");
    const std::string before = chip.file_bytes();
    struct Case {
        std::vector<std::string> command;
        std::string hint;
    };
    for (const Case& c : {
             Case{{"burn-efuse", "DIS_TWAJ", "1"}, "Did you mean 'DIS_TWAI'?"},
             Case{{"burn-efuse", "dis_twai", "1"}, "Did you mean 'DIS_TWAI'?"},
             Case{{"read-protect-efuse", "BLOCK_KEY00"}, "Did you mean 'BLOCK_KEY0'?"},
             Case{{"burn-bit", "BLOCK_USR_DATX", "0"}, "Did you mean 'BLOCK_USR_DATA'?"},
             Case{{"burn-efuse", "UART_BOOT_LOG_CTRL", "disabled"}, "Did you mean 'Disabled'?"},
         }) {
        const ProgramRun r = chip.burn(c.command);
        EXPECT_EQ(r.code, 2) << r.out << r.err;
        EXPECT_TRUE(has_line(r.err, c.hint) || r.err.find("\n" + c.hint) != std::string::npos)
            << ::testing::PrintToString(c.command) << r.err;
    }
    EXPECT_EQ(chip.file_bytes(), before);
}

// A name given to summary that matches no field is an error in every form, before anything is
// shown: an empty table or document would pass a script's comparison.
TEST(Names, ASummaryOfANameThatMatchesNoFieldFailsInEveryForm) {
    const Chip chip("sorvin");
    const std::string saved = chip.folder() + "/saved.txt";
    for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
             {"summary", "DIS_TWIA"},
             {"summary", "--format", "json", "DIS_TWIA"},
             {"summary", "--format", "value_only", "DIS_TWIA"},
             {"summary", "DIS_TWAI", "DIS_TWIA"},
             {"summary", "--file", saved, "DIS_TWIA"},
         }) {
        SCOPED_TRACE(::testing::PrintToString(command));
        const ProgramRun r = chip.run(command);
        EXPECT_EQ(r.code, 2) << r.out;
        EXPECT_TRUE(
            in_order(r.err, {fatal("Invalid eFuse name 'DIS_TWIA'."), "Did you mean 'DIS_TWAI'?"}))
            << r.err;
        EXPECT_EQ(r.out.find("EFUSE_NAME"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find('{'), std::string::npos) << r.out;
        EXPECT_FALSE(std::filesystem::exists(saved));
    }
}

// A field is shown by any of its names, under its primary name.
TEST(Names, ASummaryShowsAFieldAskedForByItsAlternativeName) {
    const Chip chip("sorvin");
    chip.burned({"burn-efuse", "DIS_TWAI", "1"});
    const ProgramRun json = chip.run({"-q", "summary", "--format", "json", "DIS_CAN"});
    ASSERT_EQ(json.code, 0) << json.err;
    EXPECT_EQ(json.out.find("\"DIS_CAN\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"DIS_TWAI\": {"), std::string::npos) << json.out;
    const ProgramRun table = chip.run({"summary", "DIS_CAN"});
    ASSERT_EQ(table.code, 0) << table.err;
    EXPECT_NE(table.out.find("DIS_TWAI (BLOCK0)"), std::string::npos) << table.out;
}

// The options with a list of choices and the key commands' lists get the hint too.
TEST(Names, AMistypedChipKeyPurposeOrChoiceGetsTheClosestName) {
    const Chip chip("sorvin");
    const std::string key = chip.data_file("key.bin", std::string(32, '\x11'));
    struct Case {
        std::vector<std::string> args;
        std::string hint;
    };
    for (const Case& c : {
             Case{{"--chip", "sorvn", "--virt", "summary"}, "Did you mean 'sorvin'?"},
             Case{{"--chip", "SORVIN", "--virt", "summary"}, "Did you mean 'sorvin'?"},
             Case{{"--chip", "sorvn", "--virt", "summary", "--help"}, "Did you mean 'sorvin'?"},
             Case{{"--chip", "sorvin", "--virt", "summary", "--format", "jsn"},
                  "Did you mean 'json'?"},
             Case{{"--chip", "sorvin", "--virt", "burn-key", "BLOCK_KEY0", key, "XTS_AES_128"},
                  "Did you mean 'XTS_AES_128_KEY'?"},
             Case{{"--chip", "sorvin", "--virt", "burn-key", "BLOCK_KEY0", key, "xts_aes_128_kye"},
                  "Did you mean 'XTS_AES_128_KEY'?"},
             Case{{"--chip", "sorvin", "--virt", "burn-key", "BLOCK_KYE0", key, "USER"},
                  "Did you mean 'BLOCK_KEY0'?"},
         }) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ProgramRun r = run_program(chip.dir(), c.args);
        EXPECT_EQ(r.code, 2) << r.out << r.err;
        EXPECT_TRUE(has_line(r.err, c.hint)) << r.err;
    }
    // Too little of a name is no guess.
    const ProgramRun short_start =
        run_program(chip.dir(), {"--chip", "sorvin", "--virt", "burn-key", "BLOCK_KEY0", key, "X"});
    EXPECT_EQ(short_start.code, 2);
    EXPECT_EQ(short_start.err.find("Did you mean"), std::string::npos) << short_start.err;
}

// The names of a list form "['a', 'b']" that follows `lead` in `text`.
std::vector<std::string> names_after(const std::string& text, const std::string& lead) {
    std::vector<std::string> names;
    const auto at = text.find(lead + "['");
    if (at == std::string::npos) return names;
    const auto end = text.find("']", at);
    std::string list = text.substr(at + lead.size() + 2, end - at - lead.size() - 2);
    for (auto cut = list.find("', '"); cut != std::string::npos; cut = list.find("', '")) {
        names.push_back(list.substr(0, cut));
        list.erase(0, cut + 4);
    }
    names.push_back(list);
    return names;
}

// The value names a refused value is answered with are those a burn takes: each one burns a blank
// chip, and a name for 0, which no burn gives, is not offered (and is refused).
TEST(Names, TheOfferedValueNamesAreThoseABurnTakes) {
    struct Case {
        const char* chip;
        const char* field;
        const char* name_for_zero;
    };
    for (const Case& c : {Case{"sorvin", "UART_BOOT_LOG_CTRL", "Enabled"},
                          Case{"sorvin", "WDT_BOOT_TIMEOUT_SEL", "0.5 s"},
                          Case{"cadrel", "USB_PHY_SEL", "USB serial/JTAG"}}) {
        SCOPED_TRACE(std::string(c.chip) + " " + c.field);
        const Chip chip(c.chip);
        const ProgramRun refused = chip.burn({"burn-efuse", c.field, "No such value"});
        ASSERT_EQ(refused.code, 2) << refused.out;
        const auto offered = names_after(refused.err, "give a number or one of its named values ");
        EXPECT_EQ(names_after(refused.err, "or one of its named values "), offered) << refused.err;
        ASSERT_FALSE(offered.empty()) << refused.err;
        EXPECT_EQ(std::count(offered.begin(), offered.end(), c.name_for_zero), 0) << refused.err;
        EXPECT_EQ(chip.burn({"burn-efuse", c.field, c.name_for_zero}).code, 2);
        for (const std::string& name : offered) {
            const Chip blank(c.chip);
            const ProgramRun burn = blank.burn({"burn-efuse", c.field, name});
            EXPECT_EQ(burn.code, 0) << name << "\n" << burn.out << burn.err;
            EXPECT_EQ(blank.value(c.field), name);
        }
    }
}

TEST(Names, NamedValuesAreBurnedAndReadBackByTheirNames) {
    const Chip chip("sorvin");
    chip.burned({"burn-efuse", "UART_BOOT_LOG_CTRL", "Enabled while the boot-log pin is high"});
    EXPECT_EQ(chip.value("UART_BOOT_LOG_CTRL"), "Enabled while the boot-log pin is high");

    const ProgramRun unknown = chip.burn({"burn-efuse", "UART_BOOT_LOG_CTRL", "Sometimes"});
    EXPECT_EQ(unknown.code, 2);
    EXPECT_NE(unknown.err.find("'Sometimes' is not a value of 'UART_BOOT_LOG_CTRL': give a number "
                               "or one of its named values ['Enabled while "),
              std::string::npos)
        << unknown.err;

    chip.burned({"burn-efuse", "UART_BOOT_LOG_CTRL", "Disabled"});
    EXPECT_EQ(chip.value("UART_BOOT_LOG_CTRL"), "Disabled");
}

}  // namespace
}  // namespace orvex::testing
