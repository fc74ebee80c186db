// MAC fields of every form over an eFuse set.
#include <gtest/gtest.h>

#include "chips/chip_list.h"
#include "efuse/model/efuse_block_base.h"
#include "field_set.h"

namespace orvex {
namespace {

using testing::calculated;
using testing::CountingMemoryLink;
using testing::fatal_message;
using testing::FieldSet;
using testing::LogCapture;
using testing::record;
using testing::word_addr;

// MAC 60:55:f9:00:11:22 at BLOCK1 words 0-1 (first byte at the highest address), MAC_EXT ff:fe
// above it, CUSTOM_MAC in BLOCK3 (first byte at the lowest address).
std::vector<Field> rs_mac_records(bool with_eui64) {
    // MAC takes the 32 bits of word 0 and the low half of word 1, and MAC_EXT starts at bit 16 of
    // word 1, so the two fill 64 bits without overlap. CUSTOM_MAC is split the same way over words
    // 6 and 7 of its own block.
    std::vector<Field> records = {
        record("MAC", 1, 0, 0, 48, "bytes:6", "mac", "MAC address"),
        record("MAC_EXT", 1, 1, 16, 16, "bytes:2", "mac", "MAC extension"),
        record("CUSTOM_MAC", 3, 6, 0, 48, "bytes:6", "mac", "Custom MAC"),
    };
    // The calculated record has no word or position of its own. FieldSet makes fields in record
    // order, so it goes last, after the MAC and MAC_EXT fields it is computed from.
    if (with_eui64) records.push_back(calculated("MAC_EUI64", 1, 64, "bytes:8", "mac"));
    return records;
}

// The calculated EUI-64 address exists only on chips with the new MAC form.
std::vector<Field> rs_mac_records_of(const char* chip) {
    return rs_mac_records(chip_description(chip).field_traits.mac.form == MacForm::new_rs);
}

// Word 0 holds the last four address bytes and the low half of word 1 the first two: 0x6055 above
// 0xF9001122 reads as 60:55:f9:00:11:22. The high half of word 1, 0xFFFE, is MAC_EXT.
std::shared_ptr<CountingMemoryLink> rs_mac_chip() {
    auto link = std::make_shared<CountingMemoryLink>();
    link->mem[word_addr(1, 0)] = 0xF9001122;
    link->mem[word_addr(1, 1)] = 0xFFFE6055;
    return link;
}

TEST(MacField, ShownWithBlockCheck) {
    struct Case {
        const char* chip;
        bool eui64;
        std::string error_text;
    };
    // The error texts differ between chips only in the full stop before the closing bracket. That
    // is deliberate in the expectations, so keep each chip's form exactly.
    const Case cases[] = {
        {"tamsk", true, "(Block1 has ERRORS:3 FAIL:True.)"},
        {"ulvar", true, "(Block1 has ERRORS:3 FAIL:True)"},
        {"ysolt", true, "(Block1 has ERRORS:3 FAIL:True)"},
        {"sorvin", false, "(Block1 has ERRORS:3 FAIL:True.)"},
        {"quarn", false, "(Block1 has ERRORS:3 FAIL:True)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chip);
        FieldSet efuses(rs_mac_chip(), chip_description(c.chip).field_traits,
                        rs_mac_records(c.eui64));
        EXPECT_EQ(value_text(efuses["MAC"].get()), "60:55:f9:00:11:22 (OK)");
        EXPECT_EQ(value_text(efuses["MAC_EXT"].get()), "ff:fe (OK)");
        // The EUI-64 form puts the two MAC_EXT bytes in the middle of the MAC: 60:55:f9, then
        // ff:fe, then 00:11:22.
        if (c.eui64) {
            EXPECT_EQ(value_text(efuses["MAC_EUI64"].get()), "60:55:f9:ff:fe:00:11:22 (OK)");
        }
        // Errors in the block still let the calculated address be refreshed and shown.
        efuses.blocks[1]->num_errors = 3;
        // The error count and fail flag are set by hand, so one set shows first the OK text and
        // then the error text. The address bytes must stay the same; only the bracketed part
        // changes.
        efuses.blocks[1]->fail = true;
        ASSERT_NO_THROW(efuses.update_efuses());
        EXPECT_EQ(value_text(efuses["MAC"].get()), "60:55:f9:00:11:22 " + c.error_text);
        if (c.eui64) {
            EXPECT_EQ(value_text(efuses["MAC_EUI64"].get()),
                      "60:55:f9:ff:fe:00:11:22 " + c.error_text);
        }
    }
}

TEST(MacField, InputRulesByChip) {
    const std::string length6 =
        "MAC Address needs to be a 6-byte hexadecimal number (12 hexadecimal characters)!";
    struct Case {
        const char* chip;
        const char* field;
        const char* text;
        std::string error;  // empty when accepted
    };
    // The text "AA:CD:EF:01:02:03 (OK)" has the form in which a field shows its value; tamsk takes
    // it for CUSTOM_MAC, while ysolt and sorvin refuse it for its length. A unicast address has
    // the lowest bit of its first byte clear: 0xAA passes and 0xAB does not. The ysolt row with
    // 0x61 shows that this rule is not applied to MAC_EUI64. The last row gives six bytes where
    // eight are needed.
    const Case cases[] = {
        {"tamsk", "CUSTOM_MAC", "AA:CD:EF:01:02:03 (OK)", ""},
        {"ysolt", "CUSTOM_MAC", "AA:CD:EF:01:02:03 (OK)", length6},
        {"ysolt", "MAC_EUI64", "61:55:f9:ff:fe:00:11:22 (OK)", ""},
        {"sorvin", "CUSTOM_MAC", "AA:CD:EF:01:02:03 (OK)", length6},
        {"tamsk", "CUSTOM_MAC", "AB:CD:EF:01:02:03", "Custom MAC must be a unicast MAC!"},
        {"sorvin", "MAC", "AB:CD:EF:01:02:03", "Custom MAC must be a unicast MAC!"},
        {"tamsk", "MAC_EUI64", "60:55:f9:00:11:22",
         "MAC Address needs to be a 8-byte hexadecimal format separated by colons (:)!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.chip) + " " + c.field + " " + c.text);
        FieldSet efuses(rs_mac_chip(), chip_description(c.chip).field_traits,
                        rs_mac_records_of(c.chip));
        std::string error =
            fatal_message([&] { efuses[c.field].check_format(std::string(c.text)); });
        EXPECT_EQ(error, c.error.empty() ? "(no error)" : c.error);
    }
}

TEST(MacField, CustomMacSaveAndRefusals) {
    {
        FieldSet efuses(rs_mac_chip(), chip_description("tamsk").field_traits,
                        rs_mac_records(true));
        LogCapture log;
        auto& field = efuses["CUSTOM_MAC"];
        // save takes the value that check_format makes from the typed text, so the two are chained
        // as they would be for command line input.
        field.save(field.check_format(std::string("AA:CD:EF:01:02:03")));
        // The log prints the 48 bits as one number, and the first address byte is the lowest one,
        // so AA:CD:EF:01:02:03 appears reversed as 0x030201efcdaa.
        EXPECT_EQ(log.text(), "    - 'CUSTOM_MAC' (Custom MAC) 0x000000000000 -> 0x030201efcdaa\n");
        // The field starts at bit 0 of word 6, so the first four bytes AA, CD, EF, 01 fill that
        // word from the low end and 02, 03 land in the low half of word 7.
        EXPECT_EQ(efuses.blocks[3]->write_bits.words()[6], 0x01EFCDAAU);
        EXPECT_EQ(efuses.blocks[3]->write_bits.words()[7], 0x0302U);
        // get(false) shows the pending bits, since nothing has been burned.
        EXPECT_EQ(value_text(field.get(false)), "aa:cd:ef:01:02:03 (OK)");
    }
    struct Case {
        const char* chip;
        const char* field;
        std::string message;
    };
    // As with the error texts, the wording and the final full stop depend on the chip.
    const Case refusals[] = {
        {"tamsk", "MAC", "Burning MAC is not supported."},
        {"cadrel", "MAC_EUI64", "Burning MAC_EUI64 is not supported."},
        {"ulvar", "MAC_EXT", "Burning MAC_EXT is not supported"},
        {"zerret", "MAC", "Burning MAC is not supported"},
        {"sorvin", "MAC", "Writing Factory MAC address is not supported"},
        {"rostik", "MAC", "Writing Factory MAC address is not supported."},
        {"quarn", "MAC", "Writing Factory MAC address is not supported."},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(std::string(c.chip) + " " + c.field);
        FieldSet efuses(rs_mac_chip(), chip_description(c.chip).field_traits,
                        rs_mac_records_of(c.chip));
        // The text goes straight to save without check_format. The six-byte address is also given
        // to MAC_EUI64 and MAC_EXT, whose lengths differ, yet the message is the refusal to burn
        // and not a length error.
        EXPECT_EQ(fatal_message([&] { efuses[c.field].save(std::string("AA:CD:EF:01:02:03")); }),
                  c.message);
        // MAC and MAC_EXT lie in block 1, so its empty write bits show that the refusal came
        // before anything was staged.
        EXPECT_TRUE(efuses.blocks[1]->write_bits.none());
    }
}

// The classic chip: factory MAC with MAC_CRC in BLOCK0, custom MAC with its CRC and version in
// BLOCK3.
std::vector<Field> classic_mac_records() {
    // MAC covers the high half of word 3 and the whole of word 4. In BLOCK3 the CRC takes the
    // lowest byte of word 0, and CUSTOM_MAC follows from bit 8 up to bit 23 of word 1.
    return {
        record("MAC", 0, 3, 16, 48, "bytes:6", "mac", "Factory MAC address"),
        record("MAC_CRC", 0, 5, 0, 8, "uint:8"),
        record("CUSTOM_MAC_CRC", 3, 0, 0, 8, "uint:8", "", "CRC-8 of CUSTOM_MAC"),
        record("CUSTOM_MAC", 3, 0, 8, 48, "bytes:6", "mac", "Custom MAC address"),
        record("MAC_VERSION", 3, 5, 24, 8, "uint:8", "", "Custom MAC version"),
    };
}

// mac_crc becomes the whole of BLOCK0 word 5, of which MAC_CRC reads the low 8 bits. mac_version
// is shifted to the top byte of BLOCK3 word 5, so it must fit in 8 bits.
std::shared_ptr<CountingMemoryLink> classic_chip(std::uint32_t mac_crc, std::uint32_t mac_version) {
    auto link = std::make_shared<CountingMemoryLink>();
    link->mem[word_addr(0, 3)] = 0x11220000;  // 60:55:f9:00:11:22
    link->mem[word_addr(0, 4)] = 0x6055F900;
    link->mem[word_addr(0, 5)] = mac_crc;
    link->mem[word_addr(3, 5)] = mac_version << 24;
    return link;
}

TEST(ClassicMacField, ShownWithCrc) {
    FieldSet good(classic_chip(0xD1, 0), chip_description("lumet").field_traits,
                  classic_mac_records());
    // The field computes the CRC-8 of the address and compares it with the stored MAC_CRC. The
    // address is the same in both sets: a stored 0xD1 matches, and 0x05 is reported next to the
    // calculated value.
    EXPECT_EQ(value_text(good["MAC"].get()), "60:55:f9:00:11:22 (CRC 0xd1 OK)");
    FieldSet bad(classic_chip(0x05, 0), chip_description("lumet").field_traits,
                 classic_mac_records());
    EXPECT_EQ(value_text(bad["MAC"].get()),
              "60:55:f9:00:11:22 (CRC 0x05 invalid - calculated 0xd1)");
    EXPECT_EQ(fatal_message([&] { bad["MAC"].save(std::string("AA:CD:EF:01:02:03")); }),
              "Writing Factory MAC address is not supported");
}

TEST(ClassicMacField, CustomMacSaveWritesVersionAndCrc) {
    const std::string mac_line =
        "    - 'CUSTOM_MAC' (Custom MAC address) 0x000000000000 -> 0xb70201efcdaa\n";
    const std::string crc_line = "    - 'CUSTOM_MAC_CRC' (CRC-8 of CUSTOM_MAC) 0x00 -> 0x5\n";
    struct Case {
        std::uint32_t version;
        std::optional<bool> force;
        std::string log;
        std::string error;
        std::uint64_t pending_version;
    };
    // Version 0 is raised to 1 along with the save. Version 1 is already right, so no version bits
    // are staged and the pending value is 0. Version 2 is refused unless force is true; an unset
    // force and false act alike. The log gives the order of the writes: version, address, CRC.
    const Case cases[] = {
        {0, std::nullopt,
         "    - 'MAC_VERSION' (Custom MAC version) 0x00 -> 0x1\n" + mac_line + crc_line, "", 1},
        {1, std::nullopt, mac_line + crc_line, "", 0},
        {2, std::nullopt, "", "MAC_VERSION = 2, should be 0 or 1.", 0},
        {2, false, "", "MAC_VERSION = 2, should be 0 or 1.", 0},
        {2, true, mac_line + crc_line, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.version));
        FieldSet efuses(classic_chip(0xD1, c.version), chip_description("lumet").field_traits,
                        classic_mac_records());
        efuses.force_write_always = c.force;
        LogCapture log;
        auto& field = efuses["CUSTOM_MAC"];
        // AA:CD:EF:01:02:B7 has the CRC 0x05.
        std::string error = fatal_message(
            [&] { field.save(field.check_format(std::string("AA:CD:EF:01:02:B7"))); });
        EXPECT_EQ(error, c.error.empty() ? "(no error)" : c.error);
        EXPECT_EQ(log.text(), c.log);
        // get_bitstring(false) gives only the pending bits, which is why a chip with version 1 or
        // 2 burned still reads 0 here.
        EXPECT_EQ(efuses["MAC_VERSION"].get_bitstring(false).to_uint64(), c.pending_version);
        if (c.error.empty()) {
            // The burned CRC byte is 0, so the OK with 0x05 can only come from the pending
            // CUSTOM_MAC_CRC, staged by the same save.
            EXPECT_EQ(value_text(field.get(false)), "aa:cd:ef:01:02:b7 (CRC 0x05 OK)");
        } else {
            // The version is checked before the first write, so a refused save leaves the block
            // without pending bits.
            EXPECT_TRUE(efuses.blocks[3]->write_bits.none());
        }
    }
}

}  // namespace
}  // namespace orvex
