/*
 * Checks, for pairs of burn states, when the quarn eFuse set refuses a burn that involves the two
 * USB JTAG switches.
 */
#include <gtest/gtest.h>

#include "chips/chip_list.h"
#include "controller/fake_host.h"

namespace orvex::test {
namespace {

TEST(QuarnHook, BothUsbJtagSwitchesSetByThisBurnAreRefused) {
    const FieldBurnState none{};
    const FieldBurnState burned{.burned = true};
    const FieldBurnState pending{.pending = true};
    struct Case {
        FieldBurnState jtag, serial;
        bool incompatible;
    };
    // Refusal needs both fields set in the end and at least one of them pending: two already
    // burned fields pass, since this burn adds neither, and one pending field alone passes too.
    const std::vector<Case> cases = {
        {burned, pending, true}, {pending, burned, true}, {pending, pending, true},
        {burned, burned, false}, {pending, none, false},  {none, pending, false},
    };
    for (const Case& c : cases) {
        FakeHost host(11);
        host.fields = {{"DIS_USB_JTAG", c.jtag}, {"DIS_USB_SERIAL_JTAG", c.serial}};
        EXPECT_EQ(chip_description("quarn").efuse_set->incompatible_for_burn(host),
                  c.incompatible ? "DIS_USB_JTAG and DIS_USB_SERIAL_JTAG cannot be set together "
                                   "due to a bug in the ROM bootloader!"
                                 : "");
    }
}

}  // namespace
}  // namespace orvex::test
