// Calibration, pin, version and split-value fields over an eFuse set, and the factory tables.
#include <gtest/gtest.h>

#include "chips/chip_list.h"
#include "efuse/fields/calibration_fields.h"
#include "efuse/fields/efuse_mac_field.h"
#include "efuse/fields/efuse_spi_pin_field.h"
#include "efuse/fields/split_value_fields.h"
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

TEST(ClassicChipFields, PinsReferenceVoltageAndTwoPointCalibration) {
    auto link = std::make_shared<CountingMemoryLink>();
    link->mem[word_addr(0, 2)] = (30U << 17) | (0x15U << 9);  // CLK stored 30, VREF 0x15
    link->mem[word_addr(3, 3)] = 0x7FU | (0x1FFU << 23);      // ADC1_TP_LOW 0x7F, ADC2 high 0x1FF
    FieldSet efuses(link, chip_description("lumet").field_traits,
                    {
                        record("ADC_VREF", 0, 2, 9, 5, "uint:5", "vref"),
                        record("SPI_PAD_CONFIG_CLK", 0, 2, 17, 5, "uint:5", "spipin"),
                        record("SPI_PAD_CONFIG_Q", 0, 2, 22, 5, "uint:5", "spipin"),
                        record("ADC1_TP_LOW", 3, 3, 0, 7, "uint:7", "adc_tp"),
                        record("ADC2_TP_HIGH", 3, 3, 23, 9, "uint:9", "adc_tp"),
                    });
    // The 5-bit value 0x15 is a sign bit and magnitude 5. The result lies 5 steps of 7 below the
    // 1100 that a blank chip shows: 1100 - 35 = 1065.
    EXPECT_EQ(value_text(efuses["ADC_VREF"].get()), "1065");
    // Five bits cannot hold pin 32 or 33, and pins 30 and 31 are not allowed, so the stored codes
    // 30 and 31 stand for 32 and 33.
    EXPECT_EQ(value_text(efuses["SPI_PAD_CONFIG_CLK"].get()), "32");
    // Calibration points are two's complement, unlike ADC_VREF. With all bits set, 0x7F in 7 bits
    // and 0x1FF in 9 bits both mean -1, which is one step of 4 below the blank values: 278 - 4 =
    // 274 and 3406 - 4 = 3402.
    EXPECT_EQ(value_text(efuses["ADC1_TP_LOW"].get()), "274");
    EXPECT_EQ(value_text(efuses["ADC2_TP_HIGH"].get()), "3402");

    auto& q = efuses["SPI_PAD_CONFIG_Q"];
    // check_format turns the pin number into its stored code, and get turns it back: 32 is staged
    // as 30 and shown as 32 again.
    q.save(q.check_format(std::string("32")));
    EXPECT_EQ(q.get_bitstring(false).to_uint64(), 30U);
    EXPECT_EQ(value_text(q.get(false)), "32");
    // 31 and 34 lie on either side of the two allowed high pins, and each has its own message. An
    // absent value is not an error and stays absent.
    EXPECT_EQ(fatal_message([&] { q.check_format(std::string("31")); }),
              "IO pins 30 & 31 cannot be set for SPI flash. 0-29, 32 & 33 only.");
    EXPECT_EQ(fatal_message([&] { q.check_format(std::string("34")); }),
              "IO pin 34 cannot be set for SPI flash. 0-29, 32 & 33 only.");
    EXPECT_TRUE(is_absent(q.check_format(EfuseValue{})));

    EXPECT_EQ(fatal_message([&] { efuses["ADC_VREF"].save(BigInt(1)); }),
              "Writing to VRef is not supported.");
    // A calibration point the chip has no offset for is a definition fault, found at once.
    EXPECT_EQ(fatal_message([&] {
                  // The fault is thrown while the FieldSet constructor converts the record, so no
                  // value has to be read for it to appear.
                  FieldSet(link, chip_description("lumet").field_traits,
                           {record("ADC3_TP_LOW", 3, 4, 0, 7, "uint:7", "adc_tp")});
              }),
              "No ADC calibration offset is known for eFuse ADC3_TP_LOW");
}

TEST(ReedSolomonChipFields, SignMagnitudeCalibration) {
    struct Case {
        std::uint32_t temp_raw;
        std::string temp_text;
    };
    // TEMP_CALIB is sign and magnitude in steps of 0.1, with the sign in bit 8: 0x105 is -5 steps,
    // or -0.5. 3 * 0.1 in double arithmetic is 0.30000000000000004, and the text keeps these
    // digits without rounding. 0x100 is a zero with its sign bit set and must show as 0.0, not
    // -0.0.
    const Case cases[] = {
        {0x105, "-0.5"}, {0x005, "0.5"}, {0x003, "0.30000000000000004"}, {0x100, "0.0"}};
    for (const auto& c : cases) {
        auto link = std::make_shared<CountingMemoryLink>();
        // The temperature fills bits 0-8 and the ADC code starts at bit 9. The code 0b10011 is a
        // sign bit and magnitude 3, in steps of 4, which gives -12 in each case whatever the
        // temperature is.
        link->mem[word_addr(2, 4)] = c.temp_raw | (0b10011U << 9);
        FieldSet efuses(link, chip_description("sorvin").field_traits,
                        {
                            record("TEMP_CALIB", 2, 4, 0, 9, "uint:9", "t_sensor"),
                            record("ADC1_INIT_CODE_ATTEN0", 2, 4, 9, 5, "uint:5", "adc_tp"),
                        });
        EXPECT_EQ(value_text(efuses["TEMP_CALIB"].get()), c.temp_text);
        EXPECT_EQ(value_text(efuses["ADC1_INIT_CODE_ATTEN0"].get()), "-12");
    }
}

TEST(SplitValueFields, VersionsShownAndRefused) {
    auto link = std::make_shared<CountingMemoryLink>();
    // Word 3 of BLOCK1: low part 2 at bit 6, high part 1 at bit 27.
    link->mem[word_addr(1, 3)] = (2U << 6) | (1U << 27);
    // The four record lists below read the same word and differ in names and in the width of the
    // low part. The high bit goes just above the low part: with 3 low bits the value is 1 * 8 + 2
    // = 10, with 2 low bits it is 1 * 4 + 2 = 6.
    const std::vector<Field> minor = {
        record("WAFER_VERSION_MINOR_LO", 1, 3, 6, 3, "uint:3"),
        record("WAFER_VERSION_MINOR_HI", 1, 3, 27, 1, "bool"),
        calculated("WAFER_VERSION_MINOR", 0, 4, "uint:4", "wafer"),
    };
    const std::vector<Field> major = {
        record("WAFER_VERSION_MAJOR_LO", 1, 3, 6, 2, "uint:2"),
        record("WAFER_VERSION_MAJOR_HI", 1, 3, 27, 1, "bool"),
        calculated("WAFER_VERSION_MAJOR", 0, 3, "uint:3", "wafer"),
    };
    const std::vector<Field> psram = {
        record("PSRAM_CAP", 1, 3, 6, 2, "uint:2"),
        record("PSRAM_CAP_3", 1, 3, 27, 1, "bool"),
        calculated("PSRAM_CAPACITY", 0, 3, "uint:3", "psram_cap"),
    };
    const std::vector<Field> pkg = {
        record("CHIP_PACKAGE", 1, 3, 6, 3, "uint:3"),
        record("CHIP_PACKAGE_4BIT", 1, 3, 27, 1, "bool"),
        calculated("PKG_VERSION", 0, 4, "uint:4", "pkg"),
    };
    struct Case {
        const char* chip;
        // A pointer lets two rows share one list without copying it. The lists are locals of this
        // test and outlive the table.
        const std::vector<Field>* records;
        std::string name;
        std::string value;
        std::string refusal;
    };
    const Case cases[] = {
        {"sorvin", &minor, "WAFER_VERSION_MINOR", "10",
         "Burning WAFER_VERSION_MINOR is not supported."},
        {"pellix", &minor, "WAFER_VERSION_MINOR", "10",
         "Burning WAFER_VERSION_MINOR is not supported"},
        {"cadrel", &major, "WAFER_VERSION_MAJOR", "6",
         "Burning WAFER_VERSION_MAJOR is not supported"},
        {"quarn", &psram, "PSRAM_CAPACITY", "6", "Burning PSRAM_CAPACITY is not supported"},
        {"lumet", &pkg, "PKG_VERSION", "10", "Burning PKG_VERSION is not supported."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chip);
        FieldSet efuses(link, chip_description(c.chip).field_traits, *c.records);
        auto& field = efuses[c.name];
        EXPECT_EQ(value_text(field.get()), c.value);
        // The combined value must also be in the field's own read_bits, not just in the text that
        // get produces.
        EXPECT_EQ(field.read_bits.to_uint64(), std::stoull(c.value));
        EXPECT_EQ(fatal_message([&] { field.save(BigInt(1)); }), c.refusal);
        // The parts lie in block 1, so its empty write bits show that a refused save did not reach
        // them.
        EXPECT_TRUE(efuses.blocks[1]->write_bits.none());
    }
}

TEST(SplitValueFields, ClassicWaferVersionReadsTheDateRegisterEachTime) {
    // The register address is optional in the chip's table. The dereference relies on the classic
    // chip having one.
    const std::uint32_t date_addr = *chip_description("lumet").regs.APB_CTL_DATE_ADDR;
    struct Case {
        bool rev1, rev2, date;
        std::string value;
    };
    // The three bits count only in order: rev1 alone gives 1, rev1 with rev2 gives 2, and the date
    // bit on top of both gives 3. The last row has the two upper bits without rev1, a combination
    // that shows as 0.
    const Case cases[] = {{true, true, true, "3"},
                          {true, true, false, "2"},
                          {true, false, false, "1"},
                          {false, true, true, "0"}};
    for (const auto& c : cases) {
        auto link = std::make_shared<CountingMemoryLink>();
        link->mem[word_addr(0, 3)] = (c.rev1 ? 1U << 15 : 0U);
        link->mem[word_addr(0, 5)] = (c.rev2 ? 1U << 20 : 0U);
        // Only bit 31 of the register counts. The false case sets the other 31 bits, so a test of
        // the whole word for non-zero would give the wrong version.
        link->mem[date_addr] = c.date ? 0x80000000U : 0x7FFFFFFFU;
        FieldSet efuses(link, chip_description("lumet").field_traits,
                        {record("CHIP_VER_REV1", 0, 3, 15, 1, "bool"),
                         record("CHIP_VER_REV2", 0, 5, 20, 1, "bool")});
        // The FieldSet constructor converts its records before REGS can be set from here. The
        // calculated version needs the register table, so it is left out of the constructor's list
        // and converted by hand after this line.
        efuses.REGS = &chip_description("lumet").regs;
        efuses.efuses.push_back(
            EfuseField::convert(efuses, calculated("WAFER_VERSION_MAJOR", 0, 3, "uint:3", "wafer"),
                                chip_description("lumet").field_traits));
        auto& wafer = efuses["WAFER_VERSION_MAJOR"];
        // The count is taken after the field has been made, so reads during its creation do not
        // matter. One get must then cause exactly one more read, which a cached register value
        // would not.
        int reads = link->reads[date_addr];
        EXPECT_EQ(value_text(wafer.get()), c.value);
        EXPECT_EQ(link->reads[date_addr], reads + 1);
        EXPECT_EQ(fatal_message([&] { wafer.save(BigInt(1)); }),
                  "Burning WAFER_VERSION_MAJOR is not supported");
    }
}

// The sector is 12 bits, 3 in HI above 9 in LO, and the version is 4 bits, 1 in HI above 3 in LO.
// `lo_bits` exists so that a test can give LO a wrong width; at 9 bits from bit 23 it ends exactly
// at bit 31.
std::vector<Field> tamsk_split_records(int lo_bits = 9) {
    return {
        record("BOOTLOADER_ANTI_ROLLBACK_SECURE_VERSION_HI", 0, 1, 30, 1, "bool"),
        record("BOOTLOADER_ANTI_ROLLBACK_SECURE_VERSION_LO", 0, 2, 20, 3, "uint:3"),
        record("RECOVERY_BOOTLOADER_FLASH_SECTOR_LO", 0, 2, 23, lo_bits,
               "uint:" + std::to_string(lo_bits)),
        record("RECOVERY_BOOTLOADER_FLASH_SECTOR_HI", 0, 4, 13, 3, "uint:3"),
        calculated("RECOVERY_BOOTLOADER_FLASH_SECTOR", 0, 12, "uint:12", "recovery_bootloader"),
        calculated("BOOTLOADER_ANTI_ROLLBACK_SECURE_VERSION", 0, 4, "uint:4",
                   "bootloader_anti_rollback"),
    };
}

TEST(SplitValueFields, SavedPartByPart) {
    const std::string hi = "RECOVERY_BOOTLOADER_FLASH_SECTOR_HI";
    const std::string lo = "RECOVERY_BOOTLOADER_FLASH_SECTOR_LO";
    struct Case {
        const char* what;
        std::uint32_t lo_burned;
        std::string log;
        std::string error;
        std::uint64_t hi_pending, lo_pending;
    };
    // 2049 is 4 * 512 + 1, so HI gets 0b100 and LO gets 1, with HI staged first. If LO already
    // holds 1, there is nothing left to burn and its pending value stays 0. If LO holds 2, bit 1
    // would have to be cleared, which eFuses cannot do; the message gives the value that would
    // result, 2 | 1 = 3.
    const Case cases[] = {
        {"sector 2049", 0,
         "\t    - '" + hi + "' 0b000 -> 0b100\n\t    - '" + lo + "' 0b000000000 -> 0b000000001\n",
         "", 4, 1},
        {"low part already burned", 1,
         "\t    - '" + hi + "' 0b000 -> 0b100\n\tThe same value for " + lo +
             " is already burned. Do not change the eFuse.\n\t    - '" + lo +
             "' 0b000000001 -> 0b000000000\n",
         "", 4, 0},
        // The high part stays pending when the low part is refused; the run ends before a burn.
        {"low part would lose a burned bit", 2, "\t    - '" + hi + "' 0b000 -> 0b100\n",
         "\tNew value contains some bits that cannot be cleared (value will be 0b000000011)", 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto link = std::make_shared<CountingMemoryLink>();
        // Bit 23 is where the LO part starts, so this marks the given value as already burned.
        link->mem[word_addr(0, 2)] = c.lo_burned << 23;
        FieldSet efuses(link, chip_description("tamsk").field_traits, tamsk_split_records());
        LogCapture log;
        std::string error =
            fatal_message([&] { efuses["RECOVERY_BOOTLOADER_FLASH_SECTOR"].save(BigInt(2049)); });
        EXPECT_EQ(error, c.error.empty() ? "(no error)" : c.error);
        EXPECT_EQ(log.text(), c.log);
        EXPECT_EQ(efuses[hi].get_bitstring(false).to_uint64(), c.hi_pending);
        EXPECT_EQ(efuses[lo].get_bitstring(false).to_uint64(), c.lo_pending);
    }
}

TEST(SplitValueFields, AntiRollbackAndTooWideValues) {
    auto link = std::make_shared<CountingMemoryLink>();
    FieldSet efuses(link, chip_description("tamsk").field_traits, tamsk_split_records());
    LogCapture log;
    auto& version = efuses["BOOTLOADER_ANTI_ROLLBACK_SECURE_VERSION"];
    // 9 is 0b1001, which splits into HI 1 and LO 0b001.
    version.save(BigInt(9));
    EXPECT_EQ(log.text(),
              "\t    - 'BOOTLOADER_ANTI_ROLLBACK_SECURE_VERSION_HI' 0b0 -> 0b1\n"
              "\t    - 'BOOTLOADER_ANTI_ROLLBACK_SECURE_VERSION_LO' 0b000 -> 0b001\n");
    // The calculated field is put together from its parts in both views: pending parts give 9,
    // while the burned ones are still 0.
    EXPECT_EQ(value_text(version.get(false)), "9");
    EXPECT_EQ(value_text(version.get()), "0");

    // A sector that does not fit in 12 bits is refused before any part is touched.
    auto& sector = efuses["RECOVERY_BOOTLOADER_FLASH_SECTOR"];
    // 4096 is 2^12, the first value too large for the field. The reason is printed to the log, and
    // the log still holds the lines of the version save above, so the text is searched for and not
    // compared whole.
    EXPECT_NE(fatal_message([&] { sector.save(BigInt(4096)); }), "(no error)");
    EXPECT_NE(log.text().find("New value '4096' is not suitable for "
                              "RECOVERY_BOOTLOADER_FLASH_SECTOR (uint:12)"),
              std::string::npos);
    // HI is the part a save stages first, so a pending 0 here shows that the range check ran
    // before the split.
    EXPECT_EQ(efuses["RECOVERY_BOOTLOADER_FLASH_SECTOR_HI"].get_bitstring(false).to_uint64(), 0U);

    // The parts must have the widths the value is split by.
    EXPECT_EQ(fatal_message([&] {
                  // With LO at 8 bits, the parts would no longer make up 12 bits. The widths are
                  // compared when the set is built, so the mismatch is reported before a value can
                  // be split wrongly.
                  FieldSet(link, chip_description("tamsk").field_traits, tamsk_split_records(8));
              }),
              "eFuse RECOVERY_BOOTLOADER_FLASH_SECTOR_LO must be 9 bits wide to make up "
              "RECOVERY_BOOTLOADER_FLASH_SECTOR, the definition gives 8");
}

TEST(SplitValueFields, SixPartSectorAllSet) {
    auto link = std::make_shared<CountingMemoryLink>();
    // The numbers at the end of each name are the first and last sector bits the part holds, and
    // the widths 2 + 1 + 4 + 1 + 3 + 1 add up to 12.
    const std::vector<std::pair<std::string, int>> parts = {
        {"RECOVERY_BOOTLOADER_FLASH_SECTOR_0_1", 2},  {"RECOVERY_BOOTLOADER_FLASH_SECTOR_2_2", 1},
        {"RECOVERY_BOOTLOADER_FLASH_SECTOR_3_6", 4},  {"RECOVERY_BOOTLOADER_FLASH_SECTOR_7_7", 1},
        {"RECOVERY_BOOTLOADER_FLASH_SECTOR_8_10", 3}, {"RECOVERY_BOOTLOADER_FLASH_SECTOR_11_11", 1},
    };
    // Parts spread over BLOCK0 word 4 in reverse order, 4 bits apart.
    std::vector<Field> records;
    // Part i starts at bit 20 - 4 * i, from 20 down to 0. The subtraction is unsigned, so a
    // seventh part would wrap around. The widest part has 4 bits and fills its slot exactly.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto& [name, bits] = parts[i];
        records.push_back(record(name, 0, 4, static_cast<int>(20 - 4 * i), bits,
                                 bits == 1 ? "bool" : "uint:" + std::to_string(bits)));
    }
    records.push_back(
        calculated("RECOVERY_BOOTLOADER_FLASH_SECTOR", 0, 12, "uint:12", "recovery_bootloader"));
    FieldSet efuses(link, chip_description("cadrel").field_traits, records);
    LogCapture log;
    auto& sector = efuses["RECOVERY_BOOTLOADER_FLASH_SECTOR"];
    sector.save(BigInt(0xFFF));
    // This chip stages its parts from the lowest sector bits up, whereas the two-part form above
    // starts with the high part. The 4-bit part is logged in hexadecimal and the other widths in
    // binary.
    EXPECT_EQ(log.text(),
              "\t    - 'RECOVERY_BOOTLOADER_FLASH_SECTOR_0_1' 0b00 -> 0b11\n"
              "\t    - 'RECOVERY_BOOTLOADER_FLASH_SECTOR_2_2' 0b0 -> 0b1\n"
              "\t    - 'RECOVERY_BOOTLOADER_FLASH_SECTOR_3_6' 0x0 -> 0xf\n"
              "\t    - 'RECOVERY_BOOTLOADER_FLASH_SECTOR_7_7' 0b0 -> 0b1\n"
              "\t    - 'RECOVERY_BOOTLOADER_FLASH_SECTOR_8_10' 0b000 -> 0b111\n"
              "\t    - 'RECOVERY_BOOTLOADER_FLASH_SECTOR_11_11' 0b0 -> 0b1\n");
    EXPECT_EQ(value_text(sector.get(false)), "4095");
    // Bits 0, 4-6, 8, 12-15, 16, 20-21 of word 4: every part full, nothing else.
    EXPECT_EQ(efuses.blocks[0]->write_bits.words()[4], 0x0031F171U);
}

}  // namespace
}  // namespace orvex
