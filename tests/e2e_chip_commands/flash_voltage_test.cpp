// set-flash-voltage of the built program: the sequences a user goes through on pellix, quarn and
// lumet, the refusals (before any explanation is printed, the eFuse file untouched), and the
// chips that offer the command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_read/read_runs.h"
#include "support/every_chip.h"
#include "support/virtual_chip_runs.h"

namespace orvex::testing {
namespace {

// The request is burned: its explanation, the closing line and the burn.
void accepted(const Chip& chip, const std::string& voltage,
              const std::vector<std::string>& explanation, const std::string& supply) {
    // State carries over from one call to the next on the same chip, because eFuse bits only go
    // from 0 to 1. The tests below therefore depend on the order in which they call this helper
    // and refused().
    SCOPED_TRACE(chip.key() + " " + voltage);
    const ProgramRun r = chip.burn({"set-flash-voltage", voltage});
    // A failed ASSERT returns from this helper only. The calling test goes on with its next
    // request, on a chip that may not be in the state that request expects.
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    // This works on a copy, because the explanation alone is needed again for the prefix check at
    // the end.
    std::vector<std::string> expected = explanation;
    expected.push_back(supply + " setting complete.");
    expected.push_back("Successful.");
    EXPECT_TRUE(in_order(r.out, expected)) << r.out;
    // The explanation comes first, as one message.
    std::string text;
    // Each line gets its own newline, so the text must match the start of the output exactly, with
    // no other line in between. If the output is shorter, substr returns what there is and the
    // comparison fails without throwing.
    for (const auto& line : explanation) text += line + "\n";
    EXPECT_EQ(after_banner(r.out, "set-flash-voltage").substr(0, text.size()), text);
}

// The request is refused before anything is explained or burned.
void refused(const Chip& chip, const std::string& voltage, const std::string& message) {
    SCOPED_TRACE(chip.key() + " " + voltage);
    // Taken before the request, so that the comparison at the end covers whatever the refused
    // command might have written.
    const std::string before = chip.file_bytes();
    const ProgramRun r = chip.burn({"set-flash-voltage", voltage});
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_TRUE(has_line(r.err, fatal(message))) << r.err;
    // Nothing at all may follow the banner on standard output. An explanation printed before the
    // refusal would tell the user that eFuses are burned when they are not.
    EXPECT_EQ(after_banner(r.out, "set-flash-voltage"), "") << r.out;
    EXPECT_EQ(chip.file_bytes(), before);
}

// 3.3V burns all three eFuses, and that closes both ways back: 1.8V needs VDD_SPI_TIEH unburned
// and OFF needs VDD_SPI_XPD unburned. Each refusal names the eFuse that stands in its way.
TEST(SetFlashVoltage, PellixThreeVoltsThenLowerRequestsAreRefused) {
    const Chip chip("pellix");
    accepted(chip, "3.3V",
             {"Enable internal flash voltage regulator (VDD_SPI) to 3.3V.",
              "The following eFuses are burned: VDD_SPI_FORCE, VDD_SPI_XPD, VDD_SPI_TIEH."},
             "VDD_SPI");
    EXPECT_EQ(chip.value("VDD_SPI_FORCE"), "True");
    EXPECT_EQ(chip.value("VDD_SPI_XPD"), "True");
    // On pellix this field reads as a voltage, while on quarn the same field reads as True or
    // False.
    EXPECT_EQ(chip.value("VDD_SPI_TIEH"), "3.3V");
    refused(chip, "1.8V", "Can't set regulator to 1.8V is VDD_SPI_TIEH eFuse is already burned");
    refused(chip, "OFF", "Can't set flash regulator to OFF as VDD_SPI_XPD eFuse is already burned");
}

// Two chips are used because the first has VDD_SPI_TIEH burned from the start, which rules out the
// 1.8V step of the second sequence.
TEST(SetFlashVoltage, QuarnOffAfterTiehAndOneEightThenThreeThree) {
    const Chip off("quarn");
    off.burned({"burn-efuse", "VDD_SPI_TIEH", "1"});
    // OFF depends on VDD_SPI_XPD, not on VDD_SPI_TIEH, so it is still accepted here and burns the
    // force bit alone.
    accepted(off, "OFF",
             {"Disable internal flash voltage regulator (VDD_SPI). SPI flash will need to be "
              "powered from an external source.",
              "The following eFuse is burned: VDD_SPI_FORCE.",
              "It is possible to later re-enable the internal regulator to 3.3V by burning an "
              "additional eFuse"},
             "VDD_SPI");
    EXPECT_EQ(off.value("VDD_SPI_FORCE"), "True");
    EXPECT_EQ(off.value("VDD_SPI_XPD"), "False");
    // OFF left VDD_SPI_TIEH burned, so the regulator could only come back at 3.3V.
    refused(off, "1.8V", "Can't set regulator to 1.8V is VDD_SPI_TIEH eFuse is already burned");

    const Chip rising("quarn");
    accepted(rising, "1.8V",
             {"Set internal flash voltage regulator (VDD_SPI) to 1.8V.",
              "The following eFuses are burned: VDD_SPI_FORCE, VDD_SPI_XPD.",
              "It is possible to later increase the voltage to 3.3V (permanently) by burning "
              "additional eFuse VDD_SPI_TIEH"},
             "VDD_SPI");
    // With VDD_SPI_TIEH still unburned after 1.8V, the step up to 3.3V remains open.
    EXPECT_EQ(rising.value("VDD_SPI_TIEH"), "False");
    // VDD_SPI_FORCE and VDD_SPI_XPD are burned already, so only VDD_SPI_TIEH changes. The
    // explanation still lists all three, since it describes the setting and not the difference.
    accepted(rising, "3.3V",
             {"Enable internal flash voltage regulator (VDD_SPI) to 3.3V.",
              "The following eFuses are burned: VDD_SPI_FORCE, VDD_SPI_XPD, VDD_SPI_TIEH."},
             "VDD_SPI");
    EXPECT_EQ(rising.value("VDD_SPI_TIEH"), "True");
}

// One chip goes through all three settings, since each adds one eFuse to those before it: OFF
// burns XPD_SDIO_FORCE, 1.8V adds XPD_SDIO_REG and 3.3V adds XPD_SDIO_TIEH. In any other order a
// later request would be refused.
TEST(SetFlashVoltage, LumetOffThenOneEightThenThreeThree) {
    const Chip chip("lumet");
    accepted(chip, "OFF",
             {"Disable internal flash voltage regulator (VDD_SDIO). SPI flash will need to be "
              "powered from an external source.",
              "The following eFuse is burned: XPD_SDIO_FORCE.",
              "It is possible to later re-enable the internal regulator to 1.8V or 3.3V by "
              "burning an additional eFuse."},
             "VDD_SDIO");
    accepted(chip, "1.8V",
             {"Set internal flash voltage regulator (VDD_SDIO) to 1.8V.",
              "The following eFuses are burned: XPD_SDIO_FORCE, XPD_SDIO_REG.",
              "It is possible to later increase the voltage to 3.3V (permanently) by burning "
              "additional eFuse XPD_SDIO_TIEH."},
             "VDD_SDIO");
    // This was accepted two steps earlier; XPD_SDIO_REG, burned by the 1.8V request, is what
    // closes it. The refusal must leave the chip fit for the 3.3V request that follows.
    refused(chip, "OFF",
            "Can't set flash regulator to OFF as XPD_SDIO_REG eFuse is already burned.");
    accepted(chip, "3.3V",
             {"Enable internal flash voltage regulator (VDD_SDIO) to 3.3V.",
              "The following eFuses are burned: XPD_SDIO_FORCE, XPD_SDIO_REG, XPD_SDIO_TIEH."},
             "VDD_SDIO");
    refused(chip, "1.8V", "Can't set regulator to 1.8V is XPD_SDIO_TIEH eFuse is already burned.");
    EXPECT_EQ(chip.value("XPD_SDIO_TIEH"), "3.3V");
}

// A dry run says what would be burned, and burns nothing.
TEST(SetFlashVoltage, ADryRunSaysWhatWouldBeBurned) {
    struct Case {
        const char* chip;
        const char* voltage;
        std::string would_burn;
    };
    // Case is spelled out in each element because a range-for over a braced list cannot deduce the
    // element type from bare braces.
    for (const Case& c : {
             Case{"quarn", "OFF", "The following eFuse would be burned: VDD_SPI_FORCE."},
             Case{"quarn", "1.8V",
                  "The following eFuses would be burned: VDD_SPI_FORCE, VDD_SPI_XPD."},
             Case{
                 "pellix", "3.3V",
                 "The following eFuses would be burned: VDD_SPI_FORCE, VDD_SPI_XPD, VDD_SPI_TIEH."},
             Case{"lumet", "1.8V",
                  "The following eFuses would be burned: XPD_SDIO_FORCE, XPD_SDIO_REG."},
         }) {
        SCOPED_TRACE(std::string(c.chip) + " " + c.voltage);
        // A new chip for each case, so that none of the eFuses named in the message is burned
        // beforehand.
        const Chip chip(c.chip);
        const std::string before = chip.file_bytes();
        const ProgramRun r = chip.run({"--dry-run", "set-flash-voltage", c.voltage});
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        EXPECT_TRUE(in_order(r.out, {c.would_burn,
                                     "Dry run (--dry-run): stopped before burning; "
                                     "nothing was burned."}))
            << r.out;
        // These are the phrases of a real burn. The wording "would be burned" and "nothing was
        // burned" contains none of them, so any hit means that the dry run claims something it did
        // not do.
        for (const char* untrue : {" are burned", " is burned", "setting complete.", "Successful."})
            EXPECT_EQ(r.out.find(untrue), std::string::npos) << untrue << "\n" << r.out;
        EXPECT_EQ(chip.file_bytes(), before);
    }
}

TEST(SetFlashVoltage, OfferedOnlyWhereTheChipHasIt) {
    const std::vector<std::string> offering = {"lumet", "pellix", "quarn", "wexa"};
    for (std::string_view key : every_chip_key()) {
        const std::string chip(key);
        SCOPED_TRACE(chip);
        const bool offers = std::find(offering.begin(), offering.end(), chip) != offering.end();
        const ProgramRun help = run_program(ScratchDir(), {"--chip", chip, "-h"});
        // Comparing the two booleans catches both mistakes: a chip that should list the command
        // and does not, and one that lists it without having it.
        EXPECT_EQ(help.out.find("  set-flash-voltage") != std::string::npos, offers) << help.out;
        // adc-info is listed everywhere and answers everywhere.
        EXPECT_NE(help.out.find("  adc-info"), std::string::npos);
        if (!offers) {
            // Where the command is not offered the parser does not know its name, so the request
            // ends there with code 2.
            const ProgramRun r =
                run_program(ScratchDir(), {"--chip", chip, "--virt", "set-flash-voltage", "OFF"});
            EXPECT_EQ(r.code, 2);
            EXPECT_NE(r.err.find("No such command 'set-flash-voltage'"), std::string::npos)
                << r.err;
        }
    }
    // wexa lists the command, which is why it is in the offering list, but turns down the request
    // itself. The refusal therefore has the command's own message and not the parser's.
    const Chip wexa("wexa");
    refused(wexa, "3.3V", "set_flash_voltage is not supported for this chip");
}

}  // namespace
}  // namespace orvex::testing
