// The burn commands over each chip's real eFuse set and its virtual eFuse controller, kept in a
// file between "runs" (a new controller and set over the same file).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "chips/chip_list.h"
#include "core/fatal_error.h"
#include "efuse/emulator/virtual_controllers.h"
#include "efuse/model/efuse_block_base.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/sets/make_kova_efuses.h"
#include "model/fake_chip.h"
#include "ops/burn_block_data.h"
#include "ops/burn_efuse.h"
#include "ops/protect_efuse.h"
#include "support/every_chip.h"
#include "support/scratch_dir.h"

namespace orvex {
namespace {

namespace fs = std::filesystem;
using testing::ConfirmInput;
using testing::LogCapture;
using testing::ScratchDir;

// Every chip family, in the order of the chip list.
std::vector<std::string> every_chip() {
    std::vector<std::string> keys;
    for (std::string_view key : every_chip_key()) keys.emplace_back(key);
    return keys;
}

class VirtualChip {
  public:
    explicit VirtualChip(std::string key) : key_(std::move(key)) {}

    // A new run over the eFuse file: a fresh controller and eFuse set.
    std::unique_ptr<KovaEfusesBase> run() {
        auto set = make_kova_efuses(chip_description(key_),
                                    make_virtual_controller(chip_description(key_), file_));
        set->postpone = true;
        return set;
    }
    std::string file_bytes() const {
        std::ifstream in(file_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

  private:
    std::string key_;
    ScratchDir dir_;
    fs::path file_ = dir_ / "efuses.bin";
};

// The last block every chip accepts raw data for, with data filling it.
EfuseBlockBase& data_block(KovaEfusesBase& efuses) {
    return *efuses.blocks.back();
}
Bytes data_for(const EfuseBlockBase& block) {
    Bytes data;
    // The bytes count up from 1, so a 32-byte block gets 01 02 ... 20 in hex. No byte is zero and
    // no two are equal at that length, so a blank, shifted or reversed block cannot pass for the
    // right one.
    for (int i = 0; i < block.get_block_len(); ++i)
        data.push_back(static_cast<std::uint8_t>(i + 1));
    return data;
}

TEST(VirtualChips, DeclinedBurnsLeaveTheFileAndConfirmedOnesPersist) {
    for (const std::string& key : every_chip()) {
        SCOPED_TRACE(key);
        VirtualChip chip(key);
        LogCapture log;
        {
            auto efuses = chip.run();
            const std::string before = chip.file_bytes();
            // A lower-case "burn" and an empty input must both count as a refusal. After each one
            // the staged bits must be gone as well, or the confirmed burn below would start from
            // leftovers of a declined one.
            for (const char* answer : {"burn\n", ""}) {
                ConfirmInput input(answer);
                EfuseBlockBase& block = data_block(*efuses);
                EXPECT_THROW(burn_block_data(*efuses, {block.name}, {data_for(block)}),
                             BurnAborted);
                EXPECT_EQ(chip.file_bytes(), before);
                EXPECT_TRUE(block.write_bits.none());
            }
            ConfirmInput input("BURN\n");
            EfuseBlockBase& block = data_block(*efuses);
            burn_block_data(*efuses, {block.name}, {data_for(block)});
            EXPECT_NE(chip.file_bytes(), before);
        }
        // The set that burned the data is out of scope by now, so the bytes compared below can
        // only have come through the file.
        auto next = chip.run();
        EfuseBlockBase& block = data_block(*next);
        // get_raw gives the bytes in the opposite order to the one burn_block_data takes, so data
        // burned as 01 02 ... 20 reads back as 20 ... 02 01 and is reversed before comparing.
        Bytes address_order = block.get_raw();
        std::reverse(address_order.begin(), address_order.end());
        EXPECT_EQ(address_order, data_for(block)) << log.text();
    }
}

TEST(VirtualChips, CodedBlocksRefuseASecondWrite) {
    for (const std::string& key : every_chip()) {
        if (std::string(key) == "lumet") continue;  // no coding on a fresh classic chip
        SCOPED_TRACE(key);
        VirtualChip chip(key);
        LogCapture log;
        auto efuses = chip.run();
        efuses->do_not_confirm = true;
        const std::string name = data_block(*efuses).name;
        burn_bit(*efuses, name, {0});
        const std::string after_first = chip.file_bytes();
        // Bit 1 is still clear at this point, so the refusal comes from the block having been
        // written once, not from the bit. The exception is caught by hand because its exact text
        // is checked, including the leading tab.
        try {
            burn_bit(*efuses, name, {1});
            ADD_FAILURE();
        } catch (const FatalError& e) {
            EXPECT_EQ(
                std::string(e.what()),
                "\tBurn into " + name + " is forbidden (RS coding scheme does not allow this).");
        }
        EXPECT_EQ(chip.file_bytes(), after_first);
    }
}

// The first field of the block: it carries the block's protection bits.
std::string field_in(KovaEfusesBase& efuses, const EfuseBlockBase& block) {
    // Fields are searched in set order and matched by block id; a block without a field throws,
    // since there would be no name to pass to the protect commands.
    for (const auto& field : efuses.efuses) {
        if (field->block == block.id) return field->name;
    }
    throw std::runtime_error("no field in " + block.name);
}

TEST(VirtualChips, WriteProtectionHoldsUnderForcedWriting) {
    for (const std::string& key : every_chip()) {
        SCOPED_TRACE(key);
        VirtualChip chip(key);
        LogCapture log;
        // Declared outside the scopes because the value read in the first run is compared with the
        // one in the third.
        Bytes burned;
        {
            auto efuses = chip.run();
            efuses->do_not_confirm = true;
            EfuseBlockBase& block = data_block(*efuses);
            burn_bit(*efuses, block.name, {3});
            burned = block.get_raw();
            write_protect_efuse(*efuses, {field_in(*efuses, block)});
        }
        {
            auto efuses = chip.run();
            efuses->do_not_confirm = true;
            // Forcing is switched on so that the protection itself is tested. The data is all
            // 0xff, so even one bit getting through would differ from the block that has only bit
            // 3 set.
            efuses->force_write_always = true;
            EfuseBlockBase& block = data_block(*efuses);
            EXPECT_FALSE(block.is_writeable());
            try {
                burn_block_data(*efuses, {block.name},
                                {Bytes(static_cast<std::size_t>(block.get_block_len()), 0xff)});
            } catch (const FatalError&) {
                // The read-back may report the failed burn; the block must be unchanged.
            }
        }
        auto efuses = chip.run();
        EXPECT_EQ(data_block(*efuses).get_raw(), burned) << log.text();
    }
}

TEST(VirtualChips, ReadProtectionBlanksTheBlock) {
    for (const std::string& key : every_chip()) {
        if (std::string(key) == "rostik") continue;  // its only key block must stay readable
        SCOPED_TRACE(key);
        VirtualChip chip(key);
        LogCapture log;
        {
            auto efuses = chip.run();
            efuses->do_not_confirm = true;
            EfuseBlockBase& block = data_block(*efuses);
            burn_block_data(*efuses, {block.name}, {data_for(block)});
            read_protect_efuse(*efuses, {field_in(*efuses, block)});
            EXPECT_TRUE(log.has("Checking eFuses...\nSuccessful.\n"));
        }
        auto efuses = chip.run();
        EXPECT_FALSE(data_block(*efuses).is_readable());
        // The burned data had no zero byte, so an all-clear block here shows the protection at
        // work and not an empty block.
        EXPECT_TRUE(data_block(*efuses).read_bits.none()) << log.text();
    }
}

TEST(VirtualChips, WriteProtectionBitBurnedWithTheFieldItProtects) {
    VirtualChip chip("sorvin");
    LogCapture log;
    {
        auto efuses = chip.run();
        efuses->do_not_confirm = true;
        // 1 << 16 sets only bit 16 of WR_DIS, the bit that locks DIS_ICACHE. Both go into one
        // call: if the lock took effect before the field was written, DIS_ICACHE would read False
        // in the next run.
        burn_efuse(*efuses, {{"WR_DIS", BigInt(1 << 16)}, {"DIS_ICACHE", BigInt(1)}});
        EXPECT_TRUE(log.has("Burn postponed eFuses from BLOCK0."));
        EXPECT_TRUE(log.has("Checking eFuses...\nSuccessful.\n")) << log.text();
    }
    auto efuses = chip.run();
    EXPECT_EQ(value_text((*efuses)["DIS_ICACHE"].get()), "True");
    EXPECT_FALSE((*efuses)["DIS_ICACHE"].is_writeable());
}

}  // namespace
}  // namespace orvex
