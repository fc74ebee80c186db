// Burn cycles of whole eFuse sets over the scripted link: the register traffic a burn produces
// from the set's operations down to the controller.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chips/chip_list.h"
#include "chips/lumet/controller_efuses.h"
#include "controller/fake_host.h"
#include "controller/scripted_link.h"
#include "core/fatal_error.h"
#include "efuse/controller/burn_ended_connection.h"
#include "efuse/controller/rs_kova_efuses.h"
#include "efuse/model/efuse_block.h"
#include "efuse/model/efuse_field_base.h"

namespace orvex::test {
namespace {

// Copies `words` program registers to a block's read registers, as the chip does when it
// programs a block (the burned bits then read back).
void copy_words(ScriptedLink& link, std::uint32_t from, std::uint32_t to, int words) {
    for (int i = 0; i < words; ++i) {
        const auto offset = 4 * static_cast<std::uint32_t>(i);
        // Bits are ORed in because a burned bit cannot go back to 0, so a second program command
        // keeps what the first one set.
        link.mem[to + offset] |= link.mem[from + offset];
    }
}

Bytes counting_bytes(std::size_t n) {
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i + 1);
    }
    return bytes;
}

// Adds a BLOCK0 field the burn cycle looks up.
EfuseFieldBase& add_block0_field(KovaEfusesBase& set, const std::string& name, int word, int pos,
                                 int bits) {
    Field record;
    record.name = name;
    record.word = word;
    record.pos = pos;
    record.bit_len = bits;
    // One bit makes a bool, anything wider a sized integer: the 32-bit WR_DIS gets the type
    // "uint:32".
    record.type = bits == 1 ? "bool" : "uint:" + std::to_string(bits);
    set.efuses.push_back(EfuseFieldBase::create<EfuseFieldBase>(set, record));
    return *set.efuses.back();
}

// A Reed-Solomon chip's set with its blocks and the protection fields, but no definitions.
class RsSet : public RsKovaEfuses {
  public:
    RsSet(std::shared_ptr<ScriptedLink> link, const std::string& key,
          const ControllerTraits& traits)
        : RsKovaEfuses(chip_description(key), link, chip_description(key).regs, traits, false,
                       false, true) {
        controller().set_clock(stepping_clock());
        Blocks = &chip_description(key).blocks;
        for (const BlockDefinition& row : Blocks->BLOCKS) {
            blocks.push_back(std::make_unique<EfuseBlock>(*this, row, BlockCoding::ReedSolomon));
        }
        add_block0_field(*this, "WR_DIS", 0, 0, 32);
        add_block0_field(*this, "RD_DIS", 1, 0, 7);
    }
};

class SorvinSet : public RsSet {
  public:
    explicit SorvinSet(std::shared_ptr<ScriptedLink> link)
        : RsSet(std::move(link), "sorvin", *chip_description("sorvin").controller) {}
};

TEST(EfuseSetBurn, ReedSolomonBlockBurnCycle) {
    LogCapture log;
    const EfuseDefineRegisters& regs = chip_description("sorvin").regs;
    const std::uint32_t base = regs.DR_REG_EFUSE_BASE;
    auto link = std::make_shared<ScriptedLink>();
    link->self_clearing.insert(base + 0x1D4);
    link->on_write = [&](std::uint32_t addr, std::uint32_t value) {
        if (addr == base + 0x1D4 && value == 0x12) {
            copy_words(*link, base, base + 0x09C, 8);  // BLOCK_KEY0
        }
    };
    SorvinSet set(link);
    set.blocks[4]->save(counting_bytes(32));
    link->accesses.clear();

    EXPECT_TRUE(set.burn_all());

    std::vector<Access> setup = {
        update_of(base + 0x1E8, 0x1FE00, 255),
        update_of(base + 0x1E8, 0xFF, 40),
        update_of(base + 0x1F0, 0xFFFF00, 12288),
        update_of(base + 0x1F4, 0xFFFF, 400),
    };
    for (std::uint32_t i = 0; i < 8; ++i) {
        setup.push_back(write_of(base + 4 * i, 0));
    }
    std::vector<Access> expected = setup;
    const std::vector<std::uint32_t> data = {0x04030201, 0x08070605, 0x0c0b0a09, 0x100f0e0d,
                                             0x14131211, 0x18171615, 0x1c1b1a19, 0x201f1e1d};
    for (std::uint32_t i = 0; i < 8; ++i) {
        expected.push_back(write_of(base + 4 * i, data[i]));
    }
    const std::vector<Access> changes = link->changes();
    ASSERT_GT(changes.size(), expected.size() + 3);
    // The three check words follow the data words in the next registers.
    for (std::uint32_t i = 0; i < 3; ++i) {
        const Access& check = changes[expected.size() + i];
        EXPECT_EQ(check.kind, Access::write);
        EXPECT_EQ(check.addr, base + 0x20 + 4 * i);
    }
    for (std::uint32_t i = 0; i < 3; ++i) {
        expected.push_back(changes[expected.size()]);
    }
    expected.push_back(write_of(base + 0x1CC, 0x5A5A));
    expected.push_back(write_of(base + 0x1D4, 0x12));
    for (std::uint32_t i = 0; i < 8; ++i) {
        expected.push_back(write_of(base + 4 * i, 0));
    }
    // The program command's own read, then the five read-backs of the burn.
    for (int i = 0; i < 6; ++i) {
        expected.push_back(write_of(base + 0x1CC, 0x5AA5));
        expected.push_back(write_of(base + 0x1D4, 0x1, 1000));
    }
    EXPECT_EQ(changes, expected);
    EXPECT_NE(log.text().find("BURN BLOCK4  - OK (write block == read block)"), std::string::npos)
        << log.text();
    EXPECT_EQ(set.coding_scheme, EfuseRegistersBase::CODING_SCHEME_RS);
}

TEST(EfuseSetBurn, DecoderFailureStopsTheCycle) {
    LogCapture log;
    const std::uint32_t base = chip_description("sorvin").regs.DR_REG_EFUSE_BASE;
    auto link = std::make_shared<ScriptedLink>();
    link->self_clearing.insert(base + 0x1D4);
    SorvinSet set(link);
    set.blocks[2]->save(counting_bytes(32));
    link->mem[base + 0x1C0] = 0x800;  // BLOCK2's fail bit
    EXPECT_THROW(set.burn_all(), FatalError);
    EXPECT_TRUE(set.blocks[2]->fail);
    EXPECT_NE(log.text().find("Error in BLOCK2, re-burn it again (#2) to fix. fail_bit=True, "
                              "num_errors=0"),
              std::string::npos)
        << log.text();
}

TEST(EfuseSetBurn, BurnThatCutsTheLinkEndsTheRunSuccessfully) {
    struct Case {
        std::string staged;
        bool reconnects;
        std::string last_line;
    };
    const std::vector<Case> cases = {
        {"DIS_DOWNLOAD_MODE", false, "DIS_DOWNLOAD_MODE is enabled.\nSuccessful.\n"},
        {"ENABLE_SECURITY_DOWNLOAD", true, "ENABLE_SECURITY_DOWNLOAD is enabled.\nSuccessful.\n"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        const std::uint32_t base = chip_description("sorvin").regs.DR_REG_EFUSE_BASE;
        auto link = std::make_shared<ScriptedLink>();
        link->self_clearing.insert(base + 0x1D4);
        link->on_write = [&](std::uint32_t addr, std::uint32_t value) {
            if (addr == base + 0x1D4 && value == 1) {
                throw FatalError("Timed out waiting for packet header");
            }
        };
        auto secure_link = std::make_shared<ScriptedLink>();
        secure_link->secure_download = true;
        KovaEfusesBase::set_chip_detector(
            c.reconnects ? ChipDetector([&](const std::string&, int, const std::string&) {
                return secure_link;
            })
                         : ChipDetector());
        SorvinSet set(link);
        add_block0_field(set, c.staged, 2, 0, 1).save_to_block(BitString::from_uint(1, 1));
        try {
            set.reload_after_program();
            ADD_FAILURE() << c.staged << ": the read went through";
        } catch (const BurnEndedConnection& e) {
            EXPECT_EQ(e.status, 0);
        }
        KovaEfusesBase::set_chip_detector(nullptr);
        const std::string output = log.text();
        EXPECT_EQ(output.substr(output.size() - c.last_line.size()), c.last_line) << output;
        EXPECT_EQ(set.kova, c.reconnects ? KovaPtr(secure_link) : KovaPtr(link)) << c.staged;
    }
}

class LumetSet : public LumetControllerEfuses {
  public:
    explicit LumetSet(std::shared_ptr<ScriptedLink> link)
        : LumetControllerEfuses(chip_description("lumet"), link, chip_description("lumet").regs,
                                false, false, true) {
        controller().set_clock(stepping_clock());
        Blocks = &chip_description("lumet").blocks;
        for (const BlockDefinition& row : Blocks->BLOCKS) {
            blocks.push_back(std::make_unique<EfuseBlock>(*this, row, BlockCoding::Classic));
        }
        add_block0_field(*this, "WR_DIS", 0, 0, 16);
        add_block0_field(*this, "RD_DIS", 0, 16, 4);
    }
};

TEST(EfuseSetBurn, ClassicBlockBurnCycle) {
    LogCapture log;
    constexpr std::uint32_t base = 0x3FF5A000;
    auto link = std::make_shared<ScriptedLink>();
    link->self_clearing.insert(base + 0x104);
    link->on_write = [&](std::uint32_t addr, std::uint32_t value) {
        if (addr == base + 0x104 && value == 0x2) {
            copy_words(*link, base + 0x0D8, base + 0x078, 8);  // BLOCK3
        }
    };
    LumetSet set(link);
    EXPECT_EQ(set.coding_scheme, EfuseRegistersBase::CODING_SCHEME_NONE);
    set.blocks[3]->save(counting_bytes(32));
    link->accesses.clear();

    EXPECT_TRUE(set.burn_all());

    std::vector<Access> expected;
    const std::vector<std::uint32_t> data = {0x04030201, 0x08070605, 0x0c0b0a09, 0x100f0e0d,
                                             0x14131211, 0x18171615, 0x1c1b1a19, 0x201f1e1d};
    for (std::uint32_t i = 0; i < 8; ++i) {
        expected.push_back(write_of(base + 0x0D8 + 4 * i, data[i]));
    }
    expected.push_back(update_of(base + 0x118, 0xFF, 80));
    expected.push_back(update_of(base + 0x0F8, 0x00FF, 160));
    expected.push_back(update_of(base + 0x0F8, 0xFF00, 255));
    expected.push_back(write_of(base + 0x0FC, 0x5A5A));
    expected.push_back(write_of(base + 0x104, 0x2));
    for (int i = 0; i < 6; ++i) {
        expected.push_back(write_of(base + 0x0FC, 0x5AA5));
        expected.push_back(write_of(base + 0x104, 0x1));
    }
    EXPECT_EQ(link->changes(), expected);
    EXPECT_NE(log.text().find("BURN BLOCK3  - OK (write block == read block)"), std::string::npos)
        << log.text();
}

TEST(EfuseSetBurn, UnsupportedCrystalWritesNoRegisterInTheWholeCycle) {
    LogCapture log;
    auto rs_link = std::make_shared<ScriptedLink>();
    rs_link->crystal_mhz = 26;
    SorvinSet rs_set(rs_link);
    rs_set.blocks[3]->save(counting_bytes(32));

    auto classic_link = std::make_shared<ScriptedLink>();
    classic_link->crystal_mhz = 25;
    LumetSet classic_set(classic_link);
    classic_set.blocks[3]->save(counting_bytes(32));

    try {
        rs_set.burn_all();
        ADD_FAILURE() << "26 MHz accepted";
    } catch (const FatalError& e) {
        EXPECT_EQ(std::string(e.what()), "The eFuse supports only xtal=40M (xtal was 26).");
    }
    try {
        classic_set.burn_all();
        ADD_FAILURE() << "25 MHz accepted";
    } catch (const FatalError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "The eFuse supports only xtal=26M, 40M and 80M (xtal was 25).");
    }
    EXPECT_TRUE(rs_link->changes().empty());
    EXPECT_TRUE(classic_link->changes().empty());
}

class QuarnSet : public RsSet {
  public:
    explicit QuarnSet(std::shared_ptr<ScriptedLink> link)
        : RsSet(std::move(link), "quarn", *chip_description("quarn").controller) {}
    bool is_efuses_incompatible_for_burn() override {
        return !chip_description("quarn").efuse_set->incompatible_for_burn(host()).empty();
    }
};

TEST(EfuseSetBurn, QuarnSeesBurnedAndPendingUsbJtagSwitches) {
    LogCapture log;
    auto link = std::make_shared<ScriptedLink>();
    const BlockDefinition& block0 = chip_description("quarn").blocks.BLOCKS[0];
    link->mem[block0.rd_addr + 8] = 0x1;  // DIS_USB_JTAG burned
    QuarnSet set(link);
    add_block0_field(set, "DIS_USB_JTAG", 2, 0, 1);
    EfuseFieldBase& serial = add_block0_field(set, "DIS_USB_SERIAL_JTAG", 2, 1, 1);
    EXPECT_FALSE(set.is_efuses_incompatible_for_burn());
    serial.save_to_block(BitString::from_uint(1, 1));
    EXPECT_TRUE(set.is_efuses_incompatible_for_burn());
}

class WexaSet : public RsSet {
  public:
    explicit WexaSet(std::shared_ptr<ScriptedLink> link)
        : RsSet(std::move(link), "wexa", *chip_description("wexa").controller) {}
    std::vector<std::string> postponed_block0_fields() const override {
        return chip_description("wexa").efuse_set->postponed_block0_fields();
    }
};

TEST(EfuseSetBurn, WexaBurnsItsCryptCounterWithTheRestOfBlock0) {
    LogCapture log;
    WexaSet set(std::make_shared<ScriptedLink>());
    for (const auto& [name, pos] :
         std::vector<std::pair<std::string, int>>{{"ENABLE_SECURITY_DOWNLOAD", 0},
                                                  {"DIS_DOWNLOAD_MODE", 1},
                                                  {"SECURE_BOOT_EN", 2},
                                                  {"SPI_BOOT_CRYPT_CNT", 3}}) {
        add_block0_field(set, name, 2, pos, 1).save_to_block(BitString::from_uint(1, 1));
    }
    const KovaEfusesBase::Postponed postponed =
        set.postpone_efuses_from_block0_to_burn(*set.blocks[0]);
    std::vector<std::string> names;
    for (const auto& entry : postponed) {
        names.push_back(entry.first);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"WR_DIS", "RD_DIS", "ENABLE_SECURITY_DOWNLOAD",
                                               "DIS_DOWNLOAD_MODE", "SECURE_BOOT_EN"}));
    // Only the counter stays pending for the first BLOCK0 burn.
    EXPECT_EQ(set.blocks[0]->write_bits.count(), 1U);
    EXPECT_TRUE(set.lookup("SPI_BOOT_CRYPT_CNT").get_bitstring(false).any());
}

}  // namespace
}  // namespace orvex::test
