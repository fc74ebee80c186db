// Names a user types: the closest known names when one is wrong (whatever its case), and a
// field's value given by the name the summary shows for it.
#include <gtest/gtest.h>

#include <algorithm>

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
