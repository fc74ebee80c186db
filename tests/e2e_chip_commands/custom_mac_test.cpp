// burn-custom-mac of the built program: an address that burning cannot give is refused before
// anything is burned, and rostik's form also sets the flag that makes the chip use the address.
#include <gtest/gtest.h>

#include <string>

#include "e2e_read/read_runs.h"
#include "support/virtual_chip_runs.h"

namespace orvex::testing {
namespace {

TEST(BurnCustomMac, AnAddressThatCannotBeBurnedIsRefusedAndNothingChanges) {
    const Chip chip("dovrin");
    chip.burned({"burn-custom-mac", "02:11:22:33:44:55"});
    const std::string before = chip.file_bytes();

    // Every set bit of the second address is already burned, so a burn would change nothing and
    // the chip would keep the first address.
    const ProgramRun r = chip.burn({"burn-custom-mac", "02:00:00:00:00:01"});
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_EQ(r.out.find("Successful."), std::string::npos) << r.out;
    EXPECT_TRUE(has_line(
        r.err, fatal("The custom MAC address 02:00:00:00:00:01 cannot be burned: CUSTOM_MAC is "
                     "already set to 02:11:22:33:44:55 and burned eFuse bits cannot be cleared.")))
        << r.err;
    EXPECT_EQ(chip.file_bytes(), before);

    // The same address again is what the chip holds: a success with nothing to burn.
    const ProgramRun again = chip.burn({"burn-custom-mac", "02:11:22:33:44:55"});
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_TRUE(in_order(again.out, {"Custom MAC Address: 02:11:22:33:44:55 (OK)", "Successful."}))
        << again.out;
    EXPECT_EQ(chip.file_bytes(), before);
}

TEST(BurnCustomMac, AnAddressThatWouldMixWithTheOldOneIsRefusedEvenWhenForced) {
    const Chip chip("sorvin");
    chip.burned({"burn-custom-mac", "02:11:22:33:44:55"});
    const std::string before = chip.file_bytes();
    const ProgramRun r =
        chip.burn({"burn-custom-mac", "04:00:00:00:00:00", "--force-write-always"});
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_TRUE(has_line(
        r.err, fatal("The custom MAC address 04:00:00:00:00:00 cannot be burned: CUSTOM_MAC is "
                     "already set to 02:11:22:33:44:55 and burned eFuse bits cannot be cleared "
                     "(the result would be 06:11:22:33:44:55).")))
        << r.err;
    EXPECT_EQ(chip.file_bytes(), before);
}

TEST(BurnCustomMac, RostikAlsoSetsTheFlagToUseIt) {
    const Chip chip("rostik");
    const ProgramRun r = chip.burn({"burn-custom-mac", "AA:CD:EF:01:02:03"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(in_order(r.out, {"Custom MAC Address: aa:cd:ef:01:02:03 (OK)", "Successful."}))
        << r.out;
    EXPECT_EQ(chip.value("CUSTOM_MAC_USED"), "True");

    // In a batch the command only stages; the line's end burns both fields.
    const Chip batch("rostik");
    const ProgramRun b =
        batch.burn({"burn-custom-mac", "AA:CD:EF:01:02:03", "burn-efuse", "DIS_JTAG_PADS", "1"});
    ASSERT_EQ(b.code, 0) << b.out << b.err;
    EXPECT_EQ(b.out.find("Custom MAC Address:"), std::string::npos) << b.out;
    EXPECT_EQ(batch.value("CUSTOM_MAC_USED"), "True");
    EXPECT_EQ(batch.value("CUSTOM_MAC"), "aa:cd:ef:01:02:03 (OK)");
}

TEST(GetCustomMac, LumetShowsTheVersionOrThatNoneIsSet) {
    const Chip chip("lumet");
    ProgramRun r = chip.run({"get-custom-mac"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(after_banner(r.out, "get-custom-mac"),
              "Custom MAC Address is not set in the device.\n");
    chip.burned({"burn-custom-mac", "02:11:22:33:44:55"});
    r = chip.run({"get-custom-mac"});
    EXPECT_EQ(after_banner(r.out, "get-custom-mac"),
              "Custom MAC Address version 1: 02:11:22:33:44:55 (CRC 0xd6 OK)\n");
}

}  // namespace
}  // namespace orvex::testing
