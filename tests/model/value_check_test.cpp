/*
 * Checks the path from command-line text to field bits. The integer tests fix the number grammar
 * in its typed and written forms. The CheckArgValue tests then turn text, or no text, into a value
 * that suits the field's type and current reading. The last step, convert_to_bitstring(), holds
 * the range check, so a value can pass parsing and still be refused when it is saved.
 */
#include <gtest/gtest.h>

#include "core/fatal_error.h"
#include "efuse/integer_text.h"
#include "efuse/model/check_arg_value.h"
#include "fake_chip.h"

namespace orvex {
namespace {

using testing::FakeLink;
using testing::LogCapture;
using testing::TestEfuses;

// A missing error comes back as a marker text, so a comparison with the expected message fails
// instead of passing silently. Exceptions of other types are not caught here.
std::string fatal_text(const std::function<void()>& action) {
    try {
        action();
    } catch (const FatalError& e) {
        return e.what();
    }
    return "<no error>";
}

TEST(IntegerValue, AcceptsTheCommandLineGrammar) {
    struct Case {
        const char* text;
        std::int64_t value;
    };
    // Outer whitespace, one sign, a base prefix in either case and single underscores between
    // digits are accepted. A leading zero without a prefix does not mean octal: "012" is 12 and
    // "08" is 8.
    const Case cases[] = {
        {"0", 0},     {"000", 0},      {"  42 ", 42},  {"-7", -7},        {"+7", 7},
        {"0x1F", 31}, {"0XfF", 255},   {"0o17", 15},   {"0O17", 15},      {"0b101", 5},
        {"0B1_0", 2}, {"1_000", 1000}, {"-0x10", -16}, {"\t0x1_f\n", 31}, {"012", 12},
        {"08", 8},    {"-010", -10},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_integer_value(c.text), BigInt(c.value)) << c.text;
    }
    // 64 hex digits of f give exactly 256 bits, so typed values are not limited to a machine
    // integer.
    EXPECT_EQ(parse_integer_value("0x" + std::string(64, 'f')).bit_length(), 256U);
}

TEST(IntegerValue, RejectsEverythingElseWithAFatalError) {
    // An underscore may not come first, last, twice in a row or right after the prefix, and a sign
    // must touch its digits. The message quotes the input untrimmed, so " " appears with its
    // space.
    for (const char* text : {"", " ", "-", "0x", "08x", "1__0", "_1", "1_", "0x_1", "0b102", "0o8",
                             "12a", "1.5", "- 1", "0xg", "abc", "1 2"}) {
        EXPECT_EQ(fatal_text([&] { parse_integer_value(text); }),
                  "Invalid integer value: '" + std::string(text) + "'")
            << text;
    }
}

// Definition files and custom tables: the same grammar, exactly the number, no leading zero.
TEST(IntegerValue, WrittenFormTakesOnlyTheBareNumber) {
    // These texts mean the same in both forms. The last one is the largest int64 value.
    const std::pair<const char*, std::int64_t> accepted[] = {
        {"0", 0},       {"31", 31},
        {"-3", -3},     {"+5", 5},
        {"0x1F", 31},   {"0X1f", 31},
        {"0o17", 15},   {"0b101", 5},
        {"-0x10", -16}, {"9223372036854775807", INT64_MAX},
    };
    for (const auto& [text, value] : accepted) {
        EXPECT_EQ(parse_int64(text, IntegerForm::written), value) << text;
        EXPECT_EQ(parse_int64(text, IntegerForm::typed), value) << text;  // one grammar
        EXPECT_EQ(parse_integer(text, IntegerForm::written), BigInt(value)) << text;
    }
    // The written form drops what the typed form tolerates: leading zeros, outer spaces and
    // underscores. The last two entries test the int64 limits: 2^63 is one too large, and -2^63 is
    // refused as well.
    for (const char* text : {"012", "00", "-01", " 1", "1 ", "1_0", "0x", "", "-", "1.5", "0b2",
                             "9223372036854775808", "-0x8000000000000000"}) {
        EXPECT_FALSE(parse_int64(text, IntegerForm::written)) << text;
    }
    // Typed, a number past 64 bits is still a number; as int64 it is none.
    EXPECT_TRUE(parse_integer("0x1" + std::string(20, '0'), IntegerForm::typed));
    // 0x1 followed by 20 zeros is 2^80. It parses as a BigInt but has no int64 result.
    EXPECT_FALSE(parse_int64("0x1" + std::string(20, '0'), IntegerForm::typed));
    EXPECT_EQ(parse_int64(" 0_10 ", IntegerForm::typed), 10);
}

// Each test gets a fresh link. Registers must be set before the TestEfuses that should see them is
// built.
class CheckArgValueTest : public ::testing::Test {
  protected:
    std::shared_ptr<FakeLink> link = std::make_shared<FakeLink>();

    // An empty optional stands for a field named without a value, which some types accept and
    // others refuse.
    EfuseValue parse(TestEfuses& efuses, const std::string& name, std::optional<std::string> text) {
        return CheckArgValue(efuses, name)(text);
    }
};

TEST_F(CheckArgValueTest, ValuesByFieldType) {
    link->mem[0x1004] = 0x3 << 8;  // SPI_BOOT_CRYPT_CNT reads 3 (bits 011)
    TestEfuses efuses(link);
    struct Case {
        const char* field;
        std::optional<std::string> text;
        EfuseValue expected;
    };
    // With no text, a bit count sets one more bit above those it has: 3 (011) becomes 7 (111). For
    // byte fields the 0x prefix decides the order: with it the text is a number stored from its
    // lowest byte, without it the bytes are kept as typed.
    const Case cases[] = {
        {"DIS_DOWNLOAD_MODE", std::nullopt, BigInt(1)},
        {"DIS_DOWNLOAD_MODE", "0x1", BigInt(1)},
        {"SPI_BOOT_CRYPT_CNT", std::nullopt, BigInt(7)},
        {"SPI_BOOT_CRYPT_CNT", "0", BigInt(0)},  // a given count is taken as it is
        {"FLASH_TWEAK", "0b11", BigInt(3)},
        {"SIGNED_TRIM", "-5", BigInt(-5)},
        {"USER_WORD", "0x01020304", Bytes{4, 3, 2, 1}},  // a number: lowest byte first
        {"USER_WORD", "01020304", Bytes{1, 2, 3, 4}},    // plain bytes in address order
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse(efuses, c.field, c.text), c.expected)
            << c.field << " " << c.text.value_or("None");
    }
}

TEST_F(CheckArgValueTest, BitCountStartsFromTheReadValue) {
    TestEfuses empty(link);
    EXPECT_EQ(parse(empty, "SPI_BOOT_CRYPT_CNT", std::nullopt), EfuseValue(BigInt(1)));

    link->mem[0x1004] = 0x7 << 8;  // all three bits set: the next count does not fit
    TestEfuses full(link);
    // From 7 the next count is 15, which needs four bits. Parsing still returns it; the refusal
    // comes in save(), where the uint:3 range is checked, with a log line as well as the
    // exception.
    EfuseValue next = parse(full, "SPI_BOOT_CRYPT_CNT", std::nullopt);
    EXPECT_EQ(next, EfuseValue(BigInt(15)));
    LogCapture log;
    EXPECT_THROW(full["SPI_BOOT_CRYPT_CNT"].save(next), FatalError);
    EXPECT_EQ(log.text(), "New value '15' is not suitable for SPI_BOOT_CRYPT_CNT (uint:3)\n");
}

TEST_F(CheckArgValueTest, RefusalsNameTheFieldAndValue) {
    TestEfuses efuses(link);
    struct Case {
        const char* field;
        std::optional<std::string> text;
        std::string error;
    };
    // A bool field takes just 1, since a fuse cannot be set to 0. Byte values must fill the field
    // exactly and are not padded: 10 hex digits are 40 bits, not 256. The last text has an even
    // number of characters, so its bad digit is reported and not its length.
    const Case cases[] = {
        {"DIS_DOWNLOAD_MODE", "0",
         "New value is not accepted for eFuse 'DIS_DOWNLOAD_MODE' (will always burn 0->1), given "
         "value=0"},
        {"DIS_DOWNLOAD_MODE", "2",
         "New value is not accepted for eFuse 'DIS_DOWNLOAD_MODE' (will always burn 0->1), given "
         "value=2"},
        {"FLASH_TWEAK", std::nullopt, "New value required for eFuse 'FLASH_TWEAK' (given None)"},
        {"FLASH_TWEAK", "0x0", "New value should not be 0 for 'FLASH_TWEAK' (given value= 0)"},
        {"FLASH_TWEAK", "seven", "Invalid integer value: 'seven'"},
        {"USER_WORD", std::nullopt, "New value required for eFuse 'USER_WORD' (given None)"},
        {"USER_DATA", "0x" + std::string(10, 'a'),
         "The length of eFuse 'USER_DATA' (256 bits) (given len of the new value= 40 bits)"},
        {"USER_WORD", "010203",
         "The length of eFuse 'USER_WORD' (32 bits) (given len of the new "
         "value= 24 bits)"},
        {"USER_WORD", "0102030",
         "Invalid hexadecimal value: '0102030' (odd number of "
         "hexadecimal digits)"},
        {"USER_WORD", "0102030g", "Invalid hexadecimal value: '0102030g'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fatal_text([&] { parse(efuses, c.field, c.text); }), c.error) << c.field;
    }
}

TEST_F(CheckArgValueTest, UnsupportedTypeIsRefused) {
    auto records = testing::test_field_records();
    // Word 5 lies inside WIDE_VALUE, which does no harm here because only the type is tested. The
    // set still builds with this record; the refusal comes when a value is parsed.
    records.push_back(testing::record("ODD", 0, 5, 0, 4, "float:4"));
    TestEfuses efuses(link, 4, BlockCoding::ReedSolomon, testing::test_block_rows(), records);
    EXPECT_EQ(fatal_text([&] { parse(efuses, "ODD", "1"); }),
              "The 'float:4' type for the 'ODD' eFuse is not supported yet.");
}

TEST_F(CheckArgValueTest, ConversionChecksTheTypeRange) {
    TestEfuses efuses(link);
    LogCapture log;
    struct Case {
        const char* field;
        EfuseValue value;
        bool fits;
    };
    // Both edges of each range are tried: uint:4 holds 0 to 15 and int:7 holds -64 to 63. For 96
    // bits, 24 digits of f just fit, while 1 followed by 24 zeros is 2^96 and needs a 97th bit.
    const Case cases[] = {
        {"FLASH_TWEAK", BigInt(15), true},
        {"FLASH_TWEAK", BigInt(16), false},
        {"FLASH_TWEAK", BigInt(-1), false},
        {"SIGNED_TRIM", BigInt(-64), true},
        {"SIGNED_TRIM", BigInt(63), true},
        {"SIGNED_TRIM", BigInt(64), false},
        {"SIGNED_TRIM", BigInt(-65), false},
        {"DIS_DOWNLOAD_MODE", BigInt(2), false},
        {"WIDE_VALUE", parse_integer_value("0x" + std::string(24, 'f')), true},
        {"WIDE_VALUE", parse_integer_value("0x1" + std::string(24, '0')), false},
    };
    for (const auto& c : cases) {
        auto convert = [&] { efuses[c.field].convert_to_bitstring(c.value); };
        if (c.fits) {
            EXPECT_NO_THROW(convert()) << c.field << " " << value_text(c.value);
        } else {
            EXPECT_THROW(convert(), FatalError) << c.field << " " << value_text(c.value);
        }
    }
    // The capture spans the whole loop, so this looks for one line among those of all refused
    // cases.
    EXPECT_TRUE(log.has("New value '16' is not suitable for FLASH_TWEAK (uint:4)\n"));
    // A wide value keeps every bit.
    BitString wide = efuses["WIDE_VALUE"].convert_to_bitstring(
        parse_integer_value("0x8" + std::string(23, '0')));
    // 0x8 followed by 23 zeros is 2^95, so exactly the top bit is set. A conversion cut to 64 bits
    // would lose it and leave zero.
    EXPECT_EQ(wide.size(), 96U);
    EXPECT_TRUE(wide.test(95));
    EXPECT_EQ(wide.count(), 1U);
}

}  // namespace
}  // namespace orvex
