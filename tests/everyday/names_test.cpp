// Names a user types: the closest known names when one is wrong (whatever its case), and a
// field's value given by the name the summary shows for it.
#include <gtest/gtest.h>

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

TEST(Names, NamedValuesAreBurnedAndReadBackByTheirNames) {
    const Chip chip("sorvin");
    chip.burned({"burn-efuse", "UART_BOOT_LOG_CTRL", "Enabled while the boot-log pin is high"});
    EXPECT_EQ(chip.value("UART_BOOT_LOG_CTRL"), "Enabled while the boot-log pin is high");

    const ProgramRun unknown = chip.burn({"burn-efuse", "UART_BOOT_LOG_CTRL", "Sometimes"});
    EXPECT_EQ(unknown.code, 2);
    EXPECT_NE(unknown.err.find("'Sometimes' is not a value of 'UART_BOOT_LOG_CTRL': give a number "
                               "or one of its named values ['Enabled', "),
              std::string::npos)
        << unknown.err;

    chip.burned({"burn-efuse", "UART_BOOT_LOG_CTRL", "Disabled"});
    EXPECT_EQ(chip.value("UART_BOOT_LOG_CTRL"), "Disabled");
}

}  // namespace
}  // namespace orvex::testing
