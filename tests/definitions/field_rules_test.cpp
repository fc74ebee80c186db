/*
 * Checks how a field's descriptive values are derived without any definition file: category and
 * class type from its name, and the full type string from a prefix and a bit length. The name
 * rules overlap, so the case table mainly pins which rule wins. The type tests cover both the
 * function that builds the string from its two parts and the field method that completes a type
 * the field already holds.
 */
#include <gtest/gtest.h>

#include "efuse/definitions/definition_error.h"
#include "efuse/definitions/field.h"

namespace orvex {
namespace {

TEST(FieldRules, CategoryAndClassTypeByName) {
    struct Case {
        const char* name;
        const char* category;
        const char* class_type;
    };
    // Category and class type are settled separately: MAC_CRC shares its category with MAC but has
    // no class type, and OPTIONAL_UNIQUE_ID is a keyblock outside "security". Names that fit
    // several rules show the order: FLASH_CRYPT_CNT is "security" and not "flash", SECURE_VERSION
    // is not "identity", and BLOCK_USR_DATA is "config" although BLOCK1 is a keyblock.
    const Case cases[] = {
        {"SPI_PAD_CONFIG_CLK", "spi pad", ""},
        {"DIS_USB_JTAG", "usb", ""},  // USB is tried before JTAG
        {"USB_EXCHG_PINS", "usb", ""},
        {"WDT_DELAY_SEL", "wdt", ""},
        {"DIS_PAD_JTAG", "jtag", ""},
        {"FLASH_CRYPT_CNT", "security", "bitcount"},
        {"FLASH_TPUW", "flash", ""},
        {"FORCE_SEND_RESUME", "flash", ""},
        {"VDD_SPI_FORCE", "vdd", ""},
        {"XPD_SDIO_REG", "vdd", ""},
        {"MAC", "MAC", "mac"},
        {"CUSTOM_MAC", "MAC", "mac"},
        {"MAC_EXT", "MAC", "mac"},
        {"MAC_CRC", "MAC", ""},
        {"MAC_VERSION", "MAC", ""},  // MAC before VERSION
        {"BLOCK_KEY3", "security", "keyblock"},
        {"BLOCK1", "security", "keyblock"},
        {"KEY_PURPOSE_0", "security", "keypurpose"},
        {"SPI_BOOT_CRYPT_CNT", "security", "bitcount"},
        {"SECURE_VERSION", "security", "bitcount"},
        {"SECURE_BOOT_EN", "security", ""},
        {"DIS_DOWNLOAD_MODE", "security", ""},
        {"ENABLE_SECURITY_DOWNLOAD", "security", ""},
        {"ABS_DONE_0", "security", ""},
        {"ECDSA_FORCE_USE_HARDWARE_K", "security", ""},
        {"BLK_VERSION_MAJOR", "identity", ""},
        {"WAFER_VERSION_MINOR_LO", "identity", ""},
        {"PKG_VERSION", "identity", ""},
        {"CHIP_VER_REV1", "identity", ""},
        {"OPTIONAL_UNIQUE_ID", "identity", "keyblock"},
        {"ADC_VREF", "calibration", "vref"},
        {"ADC1_TP_LOW", "calibration", "adc_tp"},
        {"LDO_VOL_BIAS_CONFIG_HIGH", "calibration", "adc_tp"},
        {"DIG_DBIAS_HVT", "calibration", "adc_tp"},
        {"TEMP_CALIB", "calibration", "t_sensor"},
        {"OCODE", "calibration", ""},
        {"BLOCK_USR_DATA", "config", ""},
        {"BLOCK_SYS_DATA2", "config", ""},
        {"UART_PRINT_CONTROL", "config", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing but the name is set, so the result cannot depend on block, position or length.
        Field f;
        f.name = c.name;
        assign_category_and_class_type(f);
        EXPECT_EQ(f.category, c.category);
        EXPECT_EQ(f.class_type, c.class_type);
    }
}

// The number after the colon counts bytes for "bytes" (64 / 8 = 8) but bits for "uint", and "bool"
// carries no number because its length must be 1.
TEST(FieldRules, TypeStringFromPrefix) {
    EXPECT_EQ(make_type_string("bytes", 64), "bytes:8");
    EXPECT_EQ(make_type_string("uint", 12), "uint:12");
    EXPECT_EQ(make_type_string("bool", 1), "bool");

    const std::pair<std::pair<const char*, int>, const char*> errors[] = {
        {{"bool", 2}, "bit_len must be 1 for bool type, got 2"},
        {{"bytes", 12}, "bit_len (12) must be divisible by 8 for bytes type"},
        {{"float", 32}, "Unknown type prefix: float. Must be bytes, uint, or bool"},
    };
    for (const auto& [args, message] : errors) {
        try {
            make_type_string(args.first, args.second);
            ADD_FAILURE() << "no error for " << args.first;
        } catch (const DefinitionError& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
}

TEST(FieldRules, CompleteTypeKeepsFullStrings) {
    Field f;
    f.bit_len = 4;
    f.type = "uint";
    EXPECT_EQ(f.complete_type().type, "uint:4");
    // A type that already has its width is left alone, even with "int", a prefix make_type_string
    // does not list among those it takes.
    f.type = "int:4";
    EXPECT_EQ(f.complete_type().type, "int:4");
    // An empty type is kept and not refused as an unknown prefix; it goes with a calculated field.
    f.type = "";
    EXPECT_EQ(f.complete_type().type, "");
    EXPECT_TRUE(f.is_calculated());
}

}  // namespace
}  // namespace orvex
