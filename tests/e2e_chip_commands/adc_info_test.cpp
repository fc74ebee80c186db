// adc-info of the built program on every chip's virtual controller, below and above the block
// version from which the chip's report lists its calibration values.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_read/read_runs.h"
#include "support/every_chip.h"
#include "support/virtual_chip_runs.h"

namespace orvex::testing {
namespace {

// Each item gets its own newline, the last one too, because the result is compared with a whole
// report.
std::string lines(const std::vector<std::string>& list) {
    std::string text;
    for (const auto& line : list) text += line + "\n";
    return text;
}

// One row is one fresh chip: its burns are made in order, then adc-info runs once and its report
// is compared with the expected text.
struct AdcCase {
    std::string chip;
    // burn-efuse runs made first, each its own burn (the calibration fields a chip keeps out of
    // its set below the threshold can be named once the block version is burned).
    std::vector<std::vector<std::string>> burns;
    // What adc-info prints; with `listing`, the lines before the listing of calibration fields.
    std::string expected;
    bool listing = false;
};

// The calibration fields in the order the summary table lists them.
std::vector<std::string> calibration_fields(const Chip& chip) {
    // The names come from the program's own summary of the same chip, so the expected listing
    // follows the burned block version without a second list to maintain here.
    const ProgramRun r = chip.run({"summary"});
    std::vector<std::string> names;
    bool in_section = false;
    // Names are collected between the section header and the next blank line. Lines that start
    // with a space are skipped, as they do not open a new field. A line such as "TEMP_CALIB
    // (BLOCK2) ..." is cut at " (BLOCK" and gives "TEMP_CALIB".
    for (const std::string& line : split_lines(r.out)) {
        if (line == "Calibration fuses:") {
            in_section = true;
        } else if (in_section && line.empty()) {
            break;
        } else if (in_section && line[0] != ' ') {
            names.push_back(line.substr(0, line.find(" (BLOCK")));
        }
    }
    return names;
}

// The lines that sorvin and quarn have in common, with all values zero. cases() changes copies by
// position, so the temperature must stay at index 0 and the OCode at index 1.
const std::vector<std::string> kA4 = {
    "Temperature Sensor Calibration = 0.0C",
    "ADC OCode        =  0",
    "ADC1:",
    "INIT_CODE_ATTEN0 =  0",
    "INIT_CODE_ATTEN1 =  0",
    "INIT_CODE_ATTEN2 =  0",
    "INIT_CODE_ATTEN3 =  0",
    "CAL_VOL_ATTEN0   =  0",
    "CAL_VOL_ATTEN1   =  0",
    "CAL_VOL_ATTEN2   =  0",
    "CAL_VOL_ATTEN3   =  0",
};

std::vector<AdcCase> cases() {
    std::vector<std::string> sorvin = kA4;
    // The matching row burns OCODE 5, which is shown unscaled.
    sorvin[1] = "ADC OCode        =  5";
    std::vector<std::string> quarn = kA4;
    // The quarn row burns TEMP_CALIB 5, shown as 0.5C, and ADC2_CAL_VOL_ATTEN2 2, shown as 8, so
    // the two values are scaled differently. The ADC2 part ends at CAL_VOL_ATTEN2 with no ATTEN3
    // line after it.
    quarn[0] = "Temperature Sensor Calibration = 0.5C";
    quarn.insert(quarn.end(),
                 {"ADC2:", "INIT_CODE_ATTEN0 =  0", "INIT_CODE_ATTEN1 =  0",
                  "INIT_CODE_ATTEN2 =  0", "INIT_CODE_ATTEN3 =  0", "CAL_VOL_ATTEN0   =  0",
                  "CAL_VOL_ATTEN1   =  0", "CAL_VOL_ATTEN2   =  8"});
    const std::string not_supported = "Not supported yet.\n";
    // Each chip has two rows, and where its report depends on the version the first stays below
    // the threshold. A major version of 1 shows as 100 and a minor one is added as it is, so
    // sorvin at minor 7 prints only the version while major 1 prints the values. The last three
    // chips answer the same in both rows. Quarn's expected text starts with an empty line.
    return {
        {"lumet", {}, "ADC VRef calibration: None (1100mV nominal)\n"},
        {"lumet",
         {{"burn-bit", "BLOCK0", "73"},
          {"burn-efuse", "BLK3_PART_RESERVE", "1"},
          {"burn-efuse", "ADC1_TP_LOW", "1", "ADC2_TP_HIGH", "2"}},
         lines({"ADC VRef calibration: 1107mV", "ADC readings stored in eFuse BLOCK3:",
                "    ADC1 Low reading  (150mV): 282", "    ADC1 High reading (850mV): 3265",
                "    ADC2 Low reading  (150mV): 421", "    ADC2 High reading (850mV): 3414"})},
        {"rostik", {}, "Block version: 0\n"},
        {"rostik",
         {{"burn-efuse", "BLK_VERSION_MINOR", "1"}},
         lines({"Block version: 1", "Temperature Sensor Calibration = 0.0C",
                "ADC OCode        =  0", "ADC1:", "INIT_CODE_ATTEN0 =  0", "INIT_CODE_ATTEN3 =  0",
                "CAL_VOL_ATTEN0   =  0", "CAL_VOL_ATTEN3   =  0"})},
        {"sorvin", {{"burn-efuse", "BLK_VERSION_MINOR", "7"}}, "Block version: 7\n"},
        {"sorvin",
         {{"burn-efuse", "BLK_VERSION_MAJOR", "1"}, {"burn-efuse", "OCODE", "5"}},
         "Block version: 100\n" + lines(sorvin)},
        {"quarn", {{"burn-efuse", "BLK_VERSION_MINOR", "3"}}, "\nBlock version: 3\n"},
        {"quarn",
         {{"burn-efuse", "BLK_VERSION_MAJOR", "1"},
          {"burn-efuse", "ADC2_CAL_VOL_ATTEN2", "2", "TEMP_CALIB", "5"}},
         "\nBlock version: 100\n" + lines(quarn)},
        {"ulvar", {}, "Block version: 0\n"},
        {"ulvar",
         {{"burn-efuse", "BLK_VERSION_MINOR", "1"}},
         lines(
             {"Block version: 1", "Temperature Sensor Calibration = 0.0C",
              "ADC OCode             =  0", "ADC1:", "INIT_CODE_ATTEN0     =  0",
              "INIT_CODE_ATTEN1     =  0", "INIT_CODE_ATTEN2     =  0", "INIT_CODE_ATTEN3     =  0",
              "CAL_VOL_ATTEN0       =  0", "CAL_VOL_ATTEN1       =  0", "CAL_VOL_ATTEN2       =  0",
              "CAL_VOL_ATTEN3       =  0", "INIT_CODE_ATTEN0_CH0 =  0", "INIT_CODE_ATTEN0_CH1 =  0",
              "INIT_CODE_ATTEN0_CH2 =  0", "INIT_CODE_ATTEN0_CH3 =  0", "INIT_CODE_ATTEN0_CH4 =  0",
              "INIT_CODE_ATTEN0_CH5 =  0", "INIT_CODE_ATTEN0_CH6 =  0"})},
        {"ysolt", {{"burn-efuse", "BLK_VERSION_MINOR", "1"}}, "Block version: 1\n"},
        {"ysolt",
         {{"burn-efuse", "BLK_VERSION_MINOR", "2"}},
         lines({"Block version: 2", "Temperature Sensor Calibration = 0.0C", "",
                "ADC1:", "AVE_INITCODE_ATTEN0      =  0", "AVE_INITCODE_ATTEN1      =  0",
                "AVE_INITCODE_ATTEN2      =  0", "AVE_INITCODE_ATTEN3      =  0",
                "HI_DOUT_ATTEN0           =  0", "HI_DOUT_ATTEN1           =  0",
                "HI_DOUT_ATTEN2           =  0", "HI_DOUT_ATTEN3           =  0",
                "CH0_ATTEN0_INITCODE_DIFF =  0", "CH1_ATTEN0_INITCODE_DIFF =  0",
                "CH2_ATTEN0_INITCODE_DIFF =  0", "CH3_ATTEN0_INITCODE_DIFF =  0",
                "CH4_ATTEN0_INITCODE_DIFF =  0"})},
        {"pellix", {}, "Block version: 0\n"},
        {"pellix",
         {{"burn-efuse", "BLK_VERSION_MINOR", "1"}},
         lines({"Block version: 1", "Temperature Sensor Calibration = 0.0C",
                "TADC_CALIB          = 0C", "RTCCALIB_V1IDX_A10H =  0", "RTCCALIB_V1IDX_A11H =  0",
                "RTCCALIB_V1IDX_A12H =  0", "RTCCALIB_V1IDX_A13H =  0", "RTCCALIB_V1IDX_A20H =  0",
                "RTCCALIB_V1IDX_A21H =  0", "RTCCALIB_V1IDX_A22H =  0", "RTCCALIB_V1IDX_A23H =  0",
                "RTCCALIB_V1IDX_A10L =  0", "RTCCALIB_V1IDX_A11L =  0", "RTCCALIB_V1IDX_A12L =  0",
                "RTCCALIB_V1IDX_A13L =  0", "RTCCALIB_V1IDX_A20L =  0", "RTCCALIB_V1IDX_A21L =  0",
                "RTCCALIB_V1IDX_A22L =  0", "RTCCALIB_V1IDX_A23L =  0"})},
        {"tamsk", {}, "Block version: 0\n"},
        {"tamsk", {{"burn-efuse", "BLK_VERSION_MINOR", "1"}}, "Block version: 1\n", true},
        {"vesko", {}, "Block version: 0\n"},
        {"vesko", {{"burn-efuse", "BLK_VERSION_MINOR", "1"}}, "Block version: 1\n", true},
        {"wexa", {}, "Block version: 0\n"},
        {"wexa", {{"burn-efuse", "BLK_VERSION_MINOR", "1"}}, "Block version: 1\n", true},
        {"cadrel", {}, "Block version: 0\n"},
        {"cadrel", {{"burn-efuse", "BLK_VERSION_MAJOR", "1"}}, "Block version: 100\n", true},
        {"zerret", {}, not_supported},
        {"zerret", {{"burn-efuse", "BLK_VERSION_MINOR", "2"}}, not_supported},
        {"bramik", {}, not_supported},
        {"bramik", {{"burn-efuse", "BLK_VERSION_MAJOR", "1"}}, not_supported},
        {"dovrin", {}, not_supported},
        {"dovrin", {{"burn-efuse", "BLK_VERSION_MAJOR", "1"}}, not_supported},
    };
}

TEST(AdcInfo, EveryChipBelowAndAboveItsThreshold) {
    // Collects the chip of every row, so that the count at the end can find a chip of the list
    // without its two rows. A chip added to the list fails this test until it has them.
    std::vector<std::string> covered;
    for (const AdcCase& c : cases()) {
        // The trace names the first field of the last burn, for example "sorvin after OCODE".
        // back() may not be called on an empty list, hence the separate text for a blank chip.
        SCOPED_TRACE(c.chip + (c.burns.empty() ? " blank" : " after " + c.burns.back()[1]));
        covered.push_back(c.chip);
        const Chip chip(c.chip);
        for (const auto& burn : c.burns) chip.burned(burn);
        const ProgramRun r = chip.run({"adc-info"});
        // A failed ASSERT leaves the whole test, so the later rows and the coverage count are then
        // not checked.
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        const std::string report = after_banner(r.out, "adc-info");
        // Without a listing the text must match in full, so an extra or missing line fails as
        // well.
        if (!c.listing) {
            EXPECT_EQ(report, c.expected);
            continue;
        }
        // The listing: every calibration field in set order, its name padded to 30 characters.
        std::vector<std::string> listed = split_lines(report);
        ASSERT_FALSE(listed.empty());
        // Splitting took the newline off, while the expected text still has it.
        EXPECT_EQ(listed.front() + "\n", c.expected);
        listed.erase(listed.begin());
        const std::vector<std::string> names = calibration_fields(chip);
        ASSERT_FALSE(names.empty());
        // The sizes must agree before the loop, which uses one index for both lists.
        ASSERT_EQ(listed.size(), names.size()) << report;
        for (std::size_t i = 0; i < names.size(); ++i) {
            // 34 is the 30 characters of the padded name plus the 4 of " =  ". TEMP_CALIB, with 10
            // characters, is followed by 20 spaces of padding. Only the presence of a value after
            // that is checked, not the value itself.
            EXPECT_EQ(listed[i].substr(0, 34), ljust(names[i], 30) + " =  ") << listed[i];
            EXPECT_GT(listed[i].size(), 34u) << listed[i];
        }
    }
    for (std::string_view key : every_chip_key()) {
        EXPECT_EQ(std::count(covered.begin(), covered.end(), std::string(key)), 2) << key;
    }
}

TEST(AdcInfo, AFieldTheListNamesButTheDefinitionsLackIsNamed) {
    // A definition folder whose sorvin file has lost one of the report's fields.
    const ScratchDir dir;
    // The definitions are copied so that the source folder stays as it is. Without options the
    // copy takes the files directly in the folder and no subfolders.
    const std::filesystem::path defs = dir / "defs";
    std::filesystem::copy(std::filesystem::path(ORVEX_SOURCE_DIR) / "efuse_defs", defs);
    std::ifstream in(defs / "sorvin.yaml");
    std::stringstream kept;
    for (std::string line; std::getline(in, line);) {
        // The colon ties the match to the line that defines the field; all other lines are kept in
        // order.
        if (line.find("ADC1_CAL_VOL_ATTEN2:") == std::string::npos) kept << line << "\n";
    }
    // The input is closed before the same path is written again from the text kept in memory.
    in.close();
    write_file(defs / "sorvin.yaml", kept.str());

    // Both runs get this setup, so the burn and the report work from the same reduced definitions.
    const RunSetup setup{.env = {{"ORVEX_EFUSE_DEFS", defs.string()}}};
    const auto efuse_file = dir / "efuse.bin";
    // Major version 1 lifts sorvin over its threshold. Below it adc-info prints the block version
    // alone and would not need the missing field.
    ProgramRun r =
        run_program_with(dir,
                         virtual_chip("sorvin", efuse_file,
                                      {"--do-not-confirm", "burn-efuse", "BLK_VERSION_MAJOR", "1"}),
                         setup);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    r = run_program_with(dir, virtual_chip("sorvin", efuse_file, {"adc-info"}), setup);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(has_line(r.err, fatal("The calibration eFuse ADC1_CAL_VOL_ATTEN2 that adc-info "
                                      "shows is missing from this chip's eFuse definitions.")))
        << r.err;
    // Nothing may be printed before the failure: the missing field has to stop the report as a
    // whole, not cut it off halfway.
    EXPECT_EQ(after_banner(r.out, "adc-info"), "");
}

}  // namespace
}  // namespace orvex::testing
