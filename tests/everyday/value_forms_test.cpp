// burn-efuse says what a value looks like: its help for every kind of field, and the error for a
// bad value for the field at hand, on a line of its own after the reason.
#include <gtest/gtest.h>

#include "support/virtual_chip_runs.h"

namespace orvex::testing {
namespace {

// The text with every run of blanks and line breaks made one blank (the help is wrapped).
std::string one_line(const std::string& text) {
    std::string flat;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\n';
        if (!blank || (!flat.empty() && flat.back() != ' ')) flat += blank ? ' ' : c;
    }
    return flat;
}

// The line that follows `line` in `text`, or "" when `line` is not there.
std::string line_after(const std::string& text, const std::string& line) {
    const std::string all = "\n" + text;
    const auto at = all.find("\n" + line + "\n");
    if (at == std::string::npos) return "";
    const auto start = at + line.size() + 2;
    return all.substr(start, all.find('\n', start) - start);
}

TEST(ValueForms, ABadValueIsRefusedWithWhatItsFieldTakes) {
    const Chip chip("sorvin");
    const std::string blank = chip.file_bytes();
    struct Case {
        std::vector<std::string> pair;
        std::string reason;  // the error's own line
        std::string takes;   // the line after it (a start of it for long lists of names)
    };
    const Case cases[] = {
        {{"DIS_TWAI", "2"},
         fatal("New value is not accepted for eFuse 'DIS_TWAI' (will always burn 0->1), given "
               "value=2"),
         "DIS_TWAI takes 1, or no value (a flag, bool: it is only ever burned from 0 to 1)."},
        // An alternative name: the hint names the field.
        {{"DIS_CAN", "3"},
         fatal("New value is not accepted for eFuse 'DIS_CAN' (will always burn 0->1), given "
               "value=3"),
         "DIS_TWAI takes 1, or no value (a flag, bool: it is only ever burned from 0 to 1)."},
        {{"FLASH_POWER_UP_DELAY", "0"},
         fatal("New value should not be 0 for 'FLASH_POWER_UP_DELAY' (given value= 0)"),
         "FLASH_POWER_UP_DELAY takes an integer from 1 to 15 (uint:4), decimal or with 0x, 0o "
         "or 0b."},
        {{"BLOCK_USR_DATA", "0x0102"},
         fatal("The length of eFuse 'BLOCK_USR_DATA' (256 bits) (given len of the new value= 16 "
               "bits)"),
         "BLOCK_USR_DATA takes 32 bytes (bytes:32) as 64 hexadecimal digits: with 0x one number, "
         "most significant byte first (its last two digits go to the lowest address); without 0x "
         "bytes in address order (the first two digits go to the lowest address)."},
        {{"CUSTOM_MAC", "AA:BB:CC"},
         fatal("MAC Address needs to be a 6-byte hexadecimal format separated by colons (:)!"),
         "CUSTOM_MAC takes a MAC address: 6 bytes in hexadecimal separated by colons "
         "(AA:CD:EF:01:02:03), the first at the lowest address, a unicast one (the first byte "
         "even)."},
        // Only the names a burn can give: not the name for 0.
        {{"WDT_BOOT_TIMEOUT_SEL", "8 s"},
         "",
         "WDT_BOOT_TIMEOUT_SEL takes an integer from 1 to 3 (uint:2), decimal or with 0x, 0o or "
         "0b, or one of its named values ['1 s', '2 s', '4 s']."},
        {{"UART_BOOT_LOG_CTRL", "Enabled"},
         fatal("New value should not be 0 for 'UART_BOOT_LOG_CTRL' (given value= 0)"),
         "UART_BOOT_LOG_CTRL takes an integer from 1 to 3 (uint:2), decimal or with 0x, 0o or 0b, "
         "or one of its named values ['Enabled while the boot-log pin is low', 'Enabled while the "
         "boot-log pin is high', 'Disabled']."},
        // Each name stands for two values: none is offered.
        {{"SPI_BOOT_CRYPT_CNT", "Enabled"},
         fatal("The name 'Enabled' stands for more than one value of 'SPI_BOOT_CRYPT_CNT'; give "
               "the number."),
         "SPI_BOOT_CRYPT_CNT takes an integer from 0 to 7 (uint:3), or no value to set one more "
         "bit, decimal or with 0x, 0o or 0b."},
        {{"KEY_PURPOSE_0", "NO_SUCH_PURPOSE"},
         "",
         "KEY_PURPOSE_0 takes a key purpose, by name or number: ['"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> command = {"burn-efuse"};
        command.insert(command.end(), c.pair.begin(), c.pair.end());
        const ProgramRun r = chip.burn(command);
        EXPECT_EQ(r.code, 2) << c.pair[0] << "\n" << r.out << r.err;
        EXPECT_EQ(chip.file_bytes(), blank) << c.pair[0];
        if (!c.reason.empty()) {
            EXPECT_EQ(line_after(r.err, c.reason), c.takes) << r.err;
        } else {
            const auto at = r.err.find("\n" + c.takes);
            EXPECT_NE(at, std::string::npos) << r.err;
            EXPECT_EQ(r.err.substr(r.err.find('\n', at + 1) + 1), "") << "the hint is last\n"
                                                                      << r.err;
        }
    }
}

TEST(ValueForms, HelpKeepsTheNameListAndSaysWhatAValueLooksLike) {
    const Chip chip("sorvin");
    const ProgramRun r = chip.run({"burn-efuse", "--help"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string help = one_line(r.out);
    const auto names = help.find(
        "Burn the eFuse with the specified name. Allowed options for "
        "EFUSE_NAME: [WR_DIS, RD_DIS, ");
    const auto values = help.find(
        "VALUE by the field's type (summary shows it): a flag (bool) takes 1 or no value; an "
        "integer field (uint:N, int:N) an integer of N bits, decimal or with 0x, 0o or 0b; a "
        "bytes field (bytes:N) N bytes as 2N hexadecimal digits, with 0x one number, most "
        "significant byte first (its last two digits go to the lowest address), without 0x bytes "
        "in address order (the first two digits go to the lowest address); a MAC address field "
        "bytes separated by colons (AA:CD:EF:01:02:03); a field with named values also one of its "
        "names as summary shows them, but not a name for 0, which no burn gives. A bad value's "
        "error says what its field takes.");
    ASSERT_NE(names, std::string::npos) << r.out;
    ASSERT_NE(values, std::string::npos) << r.out;
    EXPECT_LT(names, values);
}

}  // namespace
}  // namespace orvex::testing
