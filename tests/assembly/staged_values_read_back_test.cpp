// A whole burn cycle over the virtual controller: stage values, burn them, and read them back
// through a new eFuse set on the same virtual eFuse file.
#include <gtest/gtest.h>

#include <filesystem>

#include "chips/chip_list.h"
#include "chips/lumet/emulator.h"
#include "efuse/emulator/virtual_controllers.h"
#include "efuse/model/efuse_block_base.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/sets/make_kova_efuses.h"
#include "support/log_capture.h"
#include "support/scratch_dir.h"

namespace orvex {
namespace {

namespace fs = std::filesystem;

// One chip and the fields to burn on it. key_bytes has to equal the length of key_block under the
// given coding: 32 bytes, or 24 for the classic chip with scheme 1.
struct Case {
    std::string_view key;
    int coding_scheme;         // the classic chip's coding of blocks 1-3
    const char* block0_field;  // a BLOCK0 field, write-protected by a WR_DIS bit
    const char* key_block;     // a block-wide field outside BLOCK0
    std::size_t key_bytes;
};

class BurnCycle : public ::testing::TestWithParam<Case> {
  protected:
    // Each call makes a new controller on the same file, so two sets share nothing but what was
    // written to that file.
    std::unique_ptr<KovaEfusesBase> open_set() {
        return make_kova_efuses(chip_description(GetParam().key),
                                make_virtual_controller(chip_description(GetParam().key), file_),
                                {.do_not_confirm = true});
    }

    testing::LogCapture log_;
    testing::ScratchDir dir_;
    // Declared after dir_ because members are initialised in order of declaration and this path is
    // built from it.
    fs::path file_ = dir_ / "efuse.bin";
};

TEST_P(BurnCycle, StagedValuesAreReadBackFromTheEfuseFile) {
    const Case c = GetParam();
    // The scheme has to be in the file before a set is opened, because the set fixes the lengths
    // of its key blocks from it while being built.
    if (c.coding_scheme != 0) {
        auto chip = std::make_shared<lumet::EmulateEfuseController>(file_);
        chip->write_raw_coding_scheme(c.coding_scheme);
    }
    Bytes key(c.key_bytes);
    // The bytes run from 0xA0 up to 0xBF for 32 of them. All differ and none is zero, so a
    // reversed, shifted or unwritten block cannot compare equal.
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(0xA0 + i);
    int wr_dis_bit = 0;
    {
        // This scope ends the first set before the second is opened; only the bit number is
        // carried out of it.
        auto efuses = open_set();
        efuses->postpone = true;
        EfuseFieldBase& field = efuses->lookup(c.block0_field);
        ASSERT_TRUE(field.write_disable_bit.has_value());
        // A bit position, not a mask: bit 5, for instance, is staged in WR_DIS as 1 << 5 = 0x20.
        wr_dis_bit = *field.write_disable_bit;
        field.save(true);
        // Protecting the field in the same burn works because WR_DIS is burned last.
        efuses->lookup("WR_DIS").save(BigInt::from_uint64(1ull << wr_dis_bit));
        efuses->lookup(c.key_block).save(key);
        ASSERT_TRUE(efuses->burn_all());
        // The same set already shows the burned value, because burn_all reads the blocks again
        // after writing.
        EXPECT_EQ(value_integer(efuses->lookup(c.block0_field).get()), BigInt(1));
    }
    EXPECT_NE(log_.text().find("Burn postponed eFuses from BLOCK0."), std::string::npos);
    EXPECT_NE(log_.text().find("Reading updated eFuses..."), std::string::npos);

    auto again = open_set();
    EXPECT_EQ(again->coding_scheme, c.key == "lumet" ? c.coding_scheme : 4);
    EXPECT_EQ(value_integer(again->lookup(c.block0_field).get()), BigInt(1));
    // Equality with the single bit also shows that the burn protected no other field.
    EXPECT_EQ(value_integer(again->lookup("WR_DIS").get()),
              BigInt::from_uint64(1ull << wr_dis_bit));
    EXPECT_EQ(again->lookup(c.key_block).get_bitstring().bytes_address(), key);
    for (const auto& block : again->blocks) {
        EXPECT_FALSE(block->fail) << block->name;
        EXPECT_EQ(block->num_errors, 0) << block->name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Chips, BurnCycle,
    ::testing::Values(Case{"sorvin", 0, "SECURE_BOOT_KEY_REVOKE0", "BLOCK_KEY0", 32},
                      Case{"dovrin", 0, "USB_SWAP_DP_DM", "BLOCK_KEY0", 32},
                      Case{"rostik", 0, "DIS_DOWNLOAD_MANUAL_ENCRYPT", "BLOCK_KEY0", 32},
                      Case{"lumet", 0, "DIS_JTAG", "BLOCK1", 32},
                      Case{"lumet", 1, "DIS_JTAG", "BLOCK1", 24}),
    [](const auto& info) {
        // lumet appears twice and googletest needs unique names, so the second becomes "lumet_34".
        return std::string(info.param.key) + (info.param.coding_scheme == 1 ? "_34" : "");
    });

}  // namespace
}  // namespace orvex
