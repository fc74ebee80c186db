/*
 * Checks how fields judge, stage and show values before a burn. The tests fill read registers in a
 * FakeLink, build a TestEfuses over them, then call the field or block methods and compare
 * results, log text and fatal errors. Burned values come from the preset registers, while saved
 * values collect in a block's write_bits, which get_bitstring(false) and get(false) expose. No
 * test here programs a block, so the two sides stay separate.
 */
#include <gtest/gtest.h>

#include "core/fatal_error.h"
#include "efuse/model/efuse_block_base.h"
#include "fake_chip.h"

namespace orvex {
namespace {

using testing::FakeLink;
using testing::LogCapture;
using testing::TestEfuses;

// BLOCK0 read registers start at 0x1000 with 4 bytes per word, so word 1 is at 0x1004 and word 2
// at 0x1008.
constexpr std::uint32_t kBlock0Word1 = 0x1004;
constexpr std::uint32_t kBlock0Word2 = 0x1008;

// One save request against a field whose read and pending bits are given.
struct RuleCase {
    const char* name;
    const char* field;
    std::uint64_t read;           // burned value of the field
    std::uint64_t pending;        // value staged before the request
    std::uint64_t request;        // the new value
    // Three states matter: unset refuses without a hint, false refuses and names the option, true
    // logs the refusal and stages the value anyway.
    std::optional<bool> force;    // force_write_always
    std::uint64_t pending_after;  // the field's pending bits afterwards
    std::string log;              // expected log text
    std::string error;            // expected fatal error, empty when none
};

// Covers just the fields used in the cases below. Another name falls through to word 1, so a case
// for a field in a different word needs its own branch here.
std::uint32_t field_word(const std::string& field) {
    return field == "WR_DIS" ? 0x1000 : field == "FLASH_TWEAK" ? kBlock0Word2 : kBlock0Word1;
}

// The shift is the field's pos in test_field_records(). A field such as KEY_PURPOSE_0, at pos 16,
// would need an entry before it could be used in a case.
int field_shift(const std::string& field) {
    return field == "SPI_BOOT_CRYPT_CNT" ? 8 : 0;
}

// Fuses only go from 0 to 1, so a new value must contain the bits already burned or pending. With
// 3 burned, a request for 4 would read back as 3 | 4 = 7 and is refused. WR_DIS and RD_DIS differ:
// a request names bits to add, so RD_DIS with 2 burned, 1 pending and 8 requested ends with 1 | 8
// = 9 pending.
TEST(BurnRules, AppliedInOrder) {
    const std::string cannot_clear = "\tNew value contains some bits that cannot be cleared ";
    const RuleCase cases[] = {
        {"adds bits over burned ones", "FLASH_TWEAK", 3, 0, 7, std::nullopt, 7, "", ""},
        {"clearing a burned bit is fatal", "FLASH_TWEAK", 3, 0, 4, std::nullopt, 0, "",
         cannot_clear + "(value will be 0x7)"},
        {"with the option off the hint is appended", "FLASH_TWEAK", 3, 0, 4, false, 0, "",
         cannot_clear + "(value will be 0x7)(use '--force-write-always' option to ignore it)"},
        {"forced: logged and staged", "FLASH_TWEAK", 3, 0, 4, true, 4,
         cannot_clear + "(value will be 0x7) Skipped because '--force-write-always' option.\n", ""},
        {"a pending bit cannot be dropped either", "FLASH_TWEAK", 0, 1, 2, std::nullopt, 1, "",
         cannot_clear + "(value will be 0x3)"},
        {"already burned", "FLASH_TWEAK", 5, 0, 5, std::nullopt, 0,
         "\tThe same value for FLASH_TWEAK is already burned. Do not change the eFuse.\n", ""},
        // Not "already burned": the field would read 7, not the 5 asked.
        {"a part of the burned bits is a value the field cannot take", "FLASH_TWEAK", 7, 0, 5,
         std::nullopt, 0, "", cannot_clear + "(value will be 0x7)"},
        {"zero asks nothing", "FLASH_TWEAK", 7, 0, 0, std::nullopt, 0,
         "\tThe same value for FLASH_TWEAK is already burned. Do not change the eFuse.\n", ""},
        {"WR_DIS bits already burned ask nothing", "WR_DIS", 5, 0, 4, std::nullopt, 0,
         "\tThe same value for WR_DIS is already burned. Do not change the eFuse.\n", ""},
        {"same value staged twice counts as burned", "FLASH_TWEAK", 0, 6, 6, std::nullopt, 6,
         "\tThe same value for FLASH_TWEAK is already burned. Do not change the eFuse.\n", ""},
        {"zero over nothing is a no-op", "FLASH_TWEAK", 0, 0, 0, std::nullopt, 0, "", ""},
        {"WR_DIS names only the bits to add", "WR_DIS", 1, 0, 4, std::nullopt, 4, "", ""},
        {"WR_DIS bit already staged", "WR_DIS", 1, 4, 4, std::nullopt, 4,
         "\tThe same value for WR_DIS is already prepared for the burn operation.\n", ""},
        {"RD_DIS names only the bits to add", "RD_DIS", 2, 1, 8, std::nullopt, 9, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto link = std::make_shared<FakeLink>();
        // The register is filled before TestEfuses is built, so the set starts out with this
        // burned value.
        link->mem[field_word(c.field)] = static_cast<std::uint32_t>(c.read << field_shift(c.field));
        TestEfuses efuses(link);
        efuses.force_write_always = c.force;
        EfuseFieldBase& field = efuses[c.field];
        // Staged before the log capture starts, so the expected text has to match only the save
        // under test.
        if (c.pending != 0) field.save_to_block(BitString::from_uint(c.pending, field.bit_len));
        LogCapture log;
        std::string error;
        try {
            field.save(BigInt::from_uint64(c.request));
        } catch (const FatalError& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(log.text(), c.log);
        // Checked after refusals too: a rejected request must leave the earlier pending bits
        // alone, as in the case with 1 pending and 2 requested, which still ends at 1.
        EXPECT_EQ(field.get_bitstring(false).to_uint64(), c.pending_after);
    }
}

// Write protection is fatal and stages nothing. Read protection is tested with the force option
// on, where the refusal becomes a log line and save() returns normally.
TEST(BurnRules, ProtectedFieldsAreReported) {
    auto link = std::make_shared<FakeLink>();
    link->mem[0x1000] = 1U << 7;  // WR_DIS bit 7 protects FLASH_TWEAK
    TestEfuses efuses(link);
    try {
        efuses["FLASH_TWEAK"].save(BigInt(1));
        FAIL() << "no error";
    } catch (const FatalError& e) {
        EXPECT_EQ(std::string(e.what()), "\tFLASH_TWEAK is write-protected. Burn is not possible.");
    }
    EXPECT_TRUE(efuses.blocks[0]->write_bits.none());

    auto read_protected = std::make_shared<FakeLink>();
    read_protected->mem[kBlock0Word1] = 0x1;  // RD_DIS bit 0: first half of BLOCK_KEY0
    TestEfuses key(read_protected);
    // Without this the read-protected key would not take the logged path. One of the key's two
    // read-disable bits is enough to make the whole field count as read-protected.
    key.force_write_always = true;
    LogCapture log;
    key["BLOCK_KEY0"].save(Bytes(32, 0x11));
    EXPECT_EQ(log.text(),
              "\tBLOCK_KEY0 is read-protected.\tBurn in this case may damage an already written "
              "value. Skipped because '--force-write-always' option.\n");
}

// Two fields in the same word must not disturb each other: 5 lands at bit 8 and 0xA at bit 16 of
// word 1. Bytes fill a word from its low end, so 01 02 03 04 becomes 0x04030201.
TEST(FieldSave, StagesBitsAtTheFieldsPlace) {
    auto link = std::make_shared<FakeLink>();
    TestEfuses efuses(link);
    efuses["SPI_BOOT_CRYPT_CNT"].save(BigInt(5));
    efuses["KEY_PURPOSE_0"].save(BigInt(0xA));
    efuses["USER_WORD"].save(Bytes{0x01, 0x02, 0x03, 0x04});
    EXPECT_EQ(efuses.blocks[0]->write_bits.words()[1], (5U << 8) | (0xAU << 16));
    EXPECT_EQ(efuses.blocks[2]->write_bits.words()[0], 0x04030201U);
    EXPECT_EQ(efuses["USER_WORD"].get(false), EfuseValue(std::string("01 02 03 04")));

    // Resetting drops this field's pending bits alone; the neighbour's 0xA in the same word has to
    // survive.
    efuses["SPI_BOOT_CRYPT_CNT"].reset();
    EXPECT_EQ(efuses.blocks[0]->write_bits.words()[1], 0xAU << 16);
}

TEST(FieldViews, ByType) {
    auto link = std::make_shared<FakeLink>();
    link->mem[kBlock0Word1] = 1U << 7;                    // DIS_DOWNLOAD_MODE
    // Seven set bits in an int:7 field are -1 in two's complement. The next field starts at bit
    // 11, directly above them.
    link->mem[kBlock0Word2] = (0x7FU << 4) | (2U << 11);  // SIGNED_TRIM -1, BLK_VERSION_MAJOR 2
    link->mem[0x100C] = 0x00000001;                       // WIDE_VALUE: bits 0 and 95
    // Word 5 holds bits 64 to 95 of WIDE_VALUE, so its top bit is bit 95. Together with bit 0 the
    // value is 2^95 + 1, too wide for a 64-bit integer.
    link->mem[0x1014] = 0x80000000;
    link->mem[0x1200] = 0x04030201;  // USER_WORD
    TestEfuses efuses(link);
    EXPECT_EQ(efuses["DIS_DOWNLOAD_MODE"].get(), EfuseValue(true));
    EXPECT_EQ(efuses["SIGNED_TRIM"].get(), EfuseValue(BigInt(-1)));
    EXPECT_EQ(value_text(efuses["WIDE_VALUE"].get()), "39614081257132168796771975169");
    EXPECT_EQ(efuses["WIDE_VALUE"].read_bits.text(), "0x800000000000000000000001");
    // The raw form lists the highest byte first, whereas get() prints the same bytes in address
    // order.
    EXPECT_EQ(efuses["USER_WORD"].get_raw(), EfuseValue(Bytes{4, 3, 2, 1}));
    EXPECT_EQ(efuses["USER_WORD"].get(), EfuseValue(std::string("01 02 03 04")));

    efuses["BLK_VERSION_MAJOR"].dict_value = FieldDictionary{{2, "v2"}};
    EXPECT_EQ(efuses["BLK_VERSION_MAJOR"].get_meaning(), EfuseValue(std::string("v2")));
    // The dictionary has no entry for the value read, which is true, so the meaning falls back to
    // the plain value.
    efuses["DIS_DOWNLOAD_MODE"].dict_value = FieldDictionary{{0, "enabled"}};
    EXPECT_EQ(efuses["DIS_DOWNLOAD_MODE"].get_meaning(), EfuseValue(true));
}

TEST(FieldInfo, ErrorMarksAndKeyPurpose) {
    auto link = std::make_shared<FakeLink>();
    link->mem[kBlock0Word1] = 4U << 16;  // KEY_PURPOSE_0 = 4
    TestEfuses efuses(link);
    // The index counts across the whole block: word 1, bit 8 is bit 40. Only a field that covers
    // this bit gets the mark, so FLASH_TWEAK in the same block stays unmarked. In the key block,
    // by contrast, an error count marks the field.
    efuses.blocks[0]->error_bits->set(32 + 8);  // a repeat-coding error in SPI_BOOT_CRYPT_CNT
    efuses.blocks[1]->num_errors = 2;
    // Must follow the error setup, because the marks expected below are read after this refresh.
    efuses.update_efuses();
    EXPECT_EQ(efuses["SPI_BOOT_CRYPT_CNT"].get_info(), "SPI_BOOT_CRYPT_CNT (BLOCK0)[error]");
    EXPECT_EQ(efuses["FLASH_TWEAK"].get_info(), "FLASH_TWEAK (BLOCK0)");
    EXPECT_EQ(efuses["BLOCK_KEY0"].get_info(), "BLOCK_KEY0 (BLOCK1)[error]\n  Purpose: 4\n ");
    EXPECT_EQ(efuses["USER_DATA"].get_info(), "USER_DATA (BLOCK2)");
}

// With RD_DIS reading 2, the first half of the key is readable and the second is not. Asking
// without an index needs both halves, so it gives false. The mask for index 1 alone is 1 << 1 =
// 0x2.
TEST(Protection, ReadAndWriteDisable) {
    auto link = std::make_shared<FakeLink>();
    link->mem[kBlock0Word1] = 0x2;  // RD_DIS bit 1: second half of BLOCK_KEY0
    TestEfuses efuses(link);
    EfuseBlockBase& key = *efuses.blocks[1];
    EXPECT_EQ(key.get_read_disable_mask(), 0x3U);
    EXPECT_EQ(key.get_read_disable_mask(1), 0x2U);
    EXPECT_EQ(key.get_count_read_disable_bits(), 2);
    EXPECT_TRUE(key.is_readable(0));
    EXPECT_FALSE(key.is_readable(1));
    EXPECT_FALSE(key.is_readable());

    efuses["USER_DATA"].disable_write();
    efuses["USER_WORD"].disable_write();  // shares bit 3: staged once
    EXPECT_EQ(efuses["WR_DIS"].get_bitstring(false).to_uint64(), 1U << 3);
    // Both key bits are staged, giving 0x3, although bit 1 is already burned.
    efuses.blocks[1]->disable_read();
    EXPECT_EQ(efuses["RD_DIS"].get_bitstring(false).to_uint64(), 0x3U);

    // Neither field has the disable bit that the call needs in its record, so there is nothing to
    // stage and the call is fatal.
    EXPECT_THROW(efuses["NOT_WRITE_PROTECTABLE"].disable_write(), FatalError);
    EXPECT_THROW(efuses["FLASH_TWEAK"].disable_read(), FatalError);
    try {
        efuses.blocks[0]->disable_write();
    } catch (const FatalError& e) {
        EXPECT_EQ(std::string(e.what()), "This eFuse cannot be write-disabled");
    }

    auto locked = std::make_shared<FakeLink>();
    locked->mem[kBlock0Word1] = 0;
    // Bit 0 is what blocks the call: RD_DIS can no longer be burned, so no further block can be
    // read-disabled. Bit 6 write-protects KEY_PURPOSE_0.
    locked->mem[0x1000] = 1U << 0 | 1U << 6;  // RD_DIS write-protected (bit 0)
    TestEfuses locked_efuses(locked);
    try {
        locked_efuses.blocks[1]->disable_read();
        FAIL() << "no error";
    } catch (const FatalError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "This eFuse cannot be read-disabled due to the RD_DIS field being already "
                  "write-disabled");
    }
    // The refusal has to come before staging, otherwise a later burn would carry leftover bits.
    EXPECT_TRUE(locked_efuses.blocks[0]->write_bits.none());
}

}  // namespace
}  // namespace orvex
