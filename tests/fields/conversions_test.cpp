// Value conversions of the special field classes, without an eFuse set.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "core/fatal_error.h"
#include "efuse/fields/calibration_values.h"
#include "efuse/fields/combined_value.h"
#include "efuse/fields/mac_address.h"
#include "efuse/fields/spi_pin.h"
#include "field_set.h"

namespace orvex {
namespace {

using testing::fatal_message;

// The defaults as the cases below show them: six bytes, text after a blank kept and so refused,
// and a group address refused.
constexpr MacInputRules kSixBytes{};
constexpr MacInputRules kSixBytesDropBlank{.length = 6, .drop_after_blank = true};
// The cut at the blank has to come before the colons are counted: the block error text holds two
// colons of its own, so eight bytes with that text would show nine colons instead of seven.
constexpr MacInputRules kEui64Calculated{
    .length = 8, .cut_at_blank_first = true, .drop_after_blank = true, .require_unicast = false};

TEST(MacAddressText, InputFormsAndMessages) {
    // Two different refusals: this one is for a wrong number of colon-separated groups, the next
    // for the right number of groups with a wrong number of characters. "AA:CD:EF:1:02:03" has six
    // groups but only 11 digits, so it gets the second.
    const std::string colons6 =
        "MAC Address needs to be a 6-byte hexadecimal format separated by colons (:)!";
    const std::string length6 =
        "MAC Address needs to be a 6-byte hexadecimal number (12 hexadecimal characters)!";
    // An empty error marks a case that must parse to the given bytes; otherwise the bytes are not
    // looked at.
    struct Case {
        std::optional<std::string> text;
        MacInputRules rules;
        Bytes bytes;        // expected result, or
        std::string error;  // expected message
    };
    // The lowest bit of the first byte marks a group address: 0xAA is even and passes, 0xAB is odd
    // and is refused as not unicast.
    const Case cases[] = {
        {"AA:CD:EF:01:02:03", kSixBytes, {0xAA, 0xCD, 0xEF, 0x01, 0x02, 0x03}, ""},
        {"aa:cd:ef:01:02:03", kSixBytes, {0xAA, 0xCD, 0xEF, 0x01, 0x02, 0x03}, ""},
        {"AB:CD:EF:01:02:03", kSixBytes, {}, "Custom MAC must be a unicast MAC!"},
        {std::nullopt, kSixBytes, {}, "Required MAC Address in AA:CD:EF:01:02:03 format!"},
        {"AA:CD:EF:01:02", kSixBytes, {}, colons6},
        {"AA:CD:EF:01:02:03:04", kSixBytes, {}, colons6},
        {"AA:CD:EF:1:02:03", kSixBytes, {}, length6},
        // Text after a blank stays unless the chip drops it.
        {"AA:CD:EF:01:02:03 (OK)", kSixBytes, {}, length6},
        {"AA:CD:EF:01:02:03 (OK)", kSixBytesDropBlank, {0xAA, 0xCD, 0xEF, 0x01, 0x02, 0x03}, ""},
        // A calculated EUI-64 reads back its own shown text, block error text included; group
        // addresses are not refused there.
        {"61:55:f9:00:11:22:33:44 (Block1 has ERRORS:3 FAIL:True.)",
         kEui64Calculated,
         {0x61, 0x55, 0xF9, 0x00, 0x11, 0x22, 0x33, 0x44},
         ""},
        {"61:55:f9:00:11:22:33",
         kEui64Calculated,
         {},
         "MAC Address needs to be a 8-byte hexadecimal format separated by colons (:)!"},
        {"61:55:f9:00:11:22:33:4",
         kEui64Calculated,
         {},
         "MAC Address needs to be a 8-byte hexadecimal number (16 hexadecimal characters)!"},
        {"GG:CD:EF:01:02:03",
         kSixBytes,
         {},
         "MAC Address 'GG:CD:EF:01:02:03' holds characters that are not hexadecimal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("(absent)"));
        if (c.error.empty()) {
            EXPECT_EQ(parse_mac_address(c.text, c.rules), c.bytes);
        } else {
            EXPECT_EQ(fatal_message([&] { parse_mac_address(c.text, c.rules); }), c.error);
        }
    }
}

TEST(MacAddressText, ShownFormsAndChecks) {
    EXPECT_EQ(mac_address_text({0x60, 0x55, 0xF9, 0x00, 0x11, 0x22}), "60:55:f9:00:11:22");
    // "(OK)" needs both no errors and no fail flag; either one alone brings the long form. The
    // last argument only decides whether that form has a full stop before its closing bracket.
    EXPECT_EQ(mac_block_check_text(1, 0, false, true), "(OK)");
    EXPECT_EQ(mac_block_check_text(1, 3, true, true), "(Block1 has ERRORS:3 FAIL:True.)");
    EXPECT_EQ(mac_block_check_text(2, 0, true, false), "(Block2 has ERRORS:0 FAIL:True)");
    EXPECT_EQ(mac_block_check_text(2, 1, false, false), "(Block2 has ERRORS:1 FAIL:False)");
    // The first argument is the CRC that is shown, the second the one it is compared with.
    EXPECT_EQ(mac_crc_check_text(0x56, 0x56), "(CRC 0x56 OK)");
    EXPECT_EQ(mac_crc_check_text(0x05, 0x56), "(CRC 0x05 invalid - calculated 0x56)");
}

TEST(MacAddressText, Crc8Maxim) {
    // The usual check input of CRC-8/MAXIM, the digits 1 to 9 as ASCII characters. The empty input
    // further down gives the start value, 0.
    EXPECT_EQ(crc8_maxim(Bytes{'1', '2', '3', '4', '5', '6', '7', '8', '9'}), 0xA1);
    EXPECT_EQ(crc8_maxim(Bytes{0xAA, 0xCD, 0xEF, 0x01, 0x02, 0x03}), 0x56);
    EXPECT_EQ(crc8_maxim(Bytes{0x60, 0x55, 0xF9, 0x00, 0x11, 0x22}), 0xD1);
    EXPECT_EQ(crc8_maxim(Bytes{}), 0x00);
}

TEST(CalibrationValues, ClassicChip) {
    // Reference voltage: sign in bit 4, 7 mV steps.
    EXPECT_EQ(vref_millivolts(0x15), 1065);
    // 1100 mV is the middle: 0x05 adds 5 * 7 = 35, while 0x15 has the sign bit set and takes 35
    // away. 0x10 is a negative zero and stays at 1100.
    EXPECT_EQ(vref_millivolts(0x05), 1135);
    EXPECT_EQ(vref_millivolts(0x10), 1100);
    EXPECT_EQ(vref_millivolts(0x1F), 995);
    // Two-point values: 7-bit deltas for the low points, 9-bit for the high ones.
    EXPECT_TRUE(is_low_adc_point("ADC1_TP_LOW"));
    EXPECT_FALSE(is_low_adc_point("ADC2_TP_HIGH"));
    // The deltas are two's complement in steps of 4: 0x7F in 7 bits is -1, so 278 - 4 = 274, and
    // 0x40 is -64, so 278 - 256 = 22. The flag picks the width: as a 9-bit high point the same
    // 0x7F is +127, and 3406 + 508 = 3914.
    EXPECT_EQ(adc_two_point_value(0x7F, 278, true), 274);
    EXPECT_EQ(adc_two_point_value(0x01, 278, true), 282);
    EXPECT_EQ(adc_two_point_value(0x40, 278, true), 22);
    EXPECT_EQ(adc_two_point_value(0x1FF, 3265, false), 3261);
    EXPECT_EQ(adc_two_point_value(0x100, 3265, false), 2241);
    EXPECT_EQ(adc_two_point_value(0x7F, 3406, false), 3914);
}

TEST(CalibrationValues, SignMagnitude) {
    // Here the top bit is a sign and the rest a magnitude, unlike the two-point deltas above:
    // 0b10011 is -3, times 4 is -12. The temperature works alike with 9 bits and steps of 0.1, so
    // 0x105 is -5 steps.
    EXPECT_EQ(adc_point_value(BitString::from_uint(0b10011, 5)), -12);
    EXPECT_EQ(adc_point_value(BitString::from_uint(0b00011, 5)), 12);
    EXPECT_EQ(adc_point_value(BitString::from_uint(0b10000, 5)), 0);
    EXPECT_EQ(temperature_calibration(BitString::from_uint(0x105, 9)), -0.5);
    EXPECT_EQ(temperature_calibration(BitString::from_uint(0x005, 9)), 0.5);
    // 3 times 0.1 in double precision is not the double nearest to 0.3.
    EXPECT_EQ(temperature_calibration(BitString::from_uint(3, 9)), 0.30000000000000004);
    double negative_zero = temperature_calibration(BitString::from_uint(0x100, 9));
    EXPECT_EQ(negative_zero, 0.0);
    // -0.0 compares equal to 0.0, so only the sign bit can tell that a negative zero was turned
    // into a plain one.
    EXPECT_FALSE(std::signbit(negative_zero));
}

TEST(SpiPins, GapAtThirtyAndThirtyOne) {
    EXPECT_EQ(spi_pin_shown(29), 29U);
    EXPECT_EQ(spi_pin_shown(30), 32U);
    EXPECT_EQ(spi_pin_shown(31), 33U);

    // The way back from pin to stored value: pins 32 and 33 become 30 and 31 in decimal, even when
    // typed in hexadecimal (0x21 is 33, giving "31"). A pin up to 29 keeps its text as typed.
    EXPECT_EQ(spi_pin_value_text("32", 32), "30");
    EXPECT_EQ(spi_pin_value_text("0x21", 33), "31");
    EXPECT_EQ(spi_pin_value_text("0x1d", 29), "0x1d");
    const std::string gap = "IO pins 30 & 31 cannot be set for SPI flash. 0-29, 32 & 33 only.";
    EXPECT_EQ(fatal_message([] { spi_pin_value_text("30", 30); }), gap);
    EXPECT_EQ(fatal_message([] { spi_pin_value_text("31", 31); }), gap);
    EXPECT_EQ(fatal_message([] { spi_pin_value_text("34", 34); }),
              "IO pin 34 cannot be set for SPI flash. 0-29, 32 & 33 only.");
}

TEST(CombinedValues, SplitAndPlace) {
    // A 12-bit sector in a 3-bit high part and a 9-bit low part.
    const FieldPart hi{"HI", 9, 3};
    // The numbers are the part's lowest bit in the whole value and its width. 2049 is 4 * 512 + 1,
    // so the high part gets 4 and the low part 1, and placing both gives 2049 again.
    const FieldPart lo{"LO", 0, 9};
    EXPECT_EQ(hi.split(2049), 4U);
    EXPECT_EQ(lo.split(2049), 1U);
    EXPECT_EQ(hi.place(4) | lo.place(1), 2049U);
    // A part never takes more than its own bits.
    EXPECT_EQ(FieldPart({"B", 7, 1}).place(3), 0x80U);

    struct Case {
        bool rev1, rev2, apb;
        std::uint64_t major;
    };
    // The flags count only when set in order, rev1, then rev2, then apb. A gap gives 0, not the
    // number of set flags: rev1 with apb but without rev2 is 0.
    const Case cases[] = {{false, false, false, 0}, {true, false, false, 1},
                          {true, true, false, 2},   {true, true, true, 3},
                          {false, true, false, 0},  {false, false, true, 0},
                          {true, false, true, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(classic_wafer_major(c.rev1, c.rev2, c.apb), c.major) << c.rev1 << c.rev2 << c.apb;
    }
}

}  // namespace
}  // namespace orvex
