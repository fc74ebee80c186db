#include <gtest/gtest.h>

#include "chips/chip_list.h"
#include "core/fatal_error.h"
#include "efuse/emulator/virtual_controllers.h"
#include "emulator_fixture.h"

namespace orvex::test {
namespace {

// The revision is 100 times the major number plus the minor one, so v3.0 is 300 and v0.4 is 4.
struct Identity {
    const char* chip;
    const char* description;
    int revision;
    int crystal;
};

TEST(VirtualChipIdentity, EveryChipAnswersWithItsOwnConstants) {
    FixtureDefinitions defs;
    const Identity table[] = {
        {"lumet", "LUMET (revision v3.0)", 300, 40},
        {"pellix", "PELLIX (revision v1.0)", 100, 40},
        {"quarn", "QUARN (revision v0.2)", 2, 40},
        {"rostik", "ROSTIK (revision v1.0)", 100, 40},
        {"sorvin", "SORVIN (revision v0.4)", 4, 40},
        {"tamsk", "TAMSK (revision v0.0)", 0, 40},
        {"ulvar", "ULVAR (revision v0.0)", 0, 40},
        {"vesko", "VESKO (revision v0.0)", 0, 40},
        {"wexa", "WEXA (revision v0.0)", 0, 40},
        {"ysolt", "YSOLT (revision v0.0)", 0, 32},
        {"zerret", "ZERRET (revision v0.0)", 0, 32},
        {"bramik", "BRAMIK (revision v0.0)", 0, 32},
        {"cadrel", "CADREL (revision v3.0)", 300, 40},
        {"dovrin", "DOVRIN (revision v0.0)", 0, 32},
    };
    for (const Identity& c : table) {
        SCOPED_TRACE(c.chip);
        auto ctrl = make_virtual_controller(chip_description(c.chip));
        EXPECT_EQ(ctrl->get_chip_description(), c.description);
        EXPECT_EQ(ctrl->get_chip_revision(), c.revision);
        EXPECT_EQ(ctrl->get_crystal_freq(), c.crystal);
        EXPECT_NE(ctrl->_get_pid(), USB_JTAG_SERIAL_PID);
        EXPECT_TRUE(ctrl->is_virtual());
        EXPECT_FALSE(ctrl->secure_download_mode());
        // On lumet get_security_info throws FatalError, so that chip is left out here.
        if (std::string(c.chip) != "lumet") {
            EXPECT_EQ(ctrl->get_security_info().flags, 0u);
        }
    }
    EXPECT_THROW(make_virtual_controller(chip_description("nochip")), FatalError);
}

TEST(VirtualRegisters, ImageIsTheRegisterSpaceWithItsByteOrderReversed) {
    FixtureDefinitions defs;
    auto ctrl = make_virtual_controller(chip_description("sorvin"));
    const std::uint32_t base = ctrl->REGS.DR_REG_EFUSE_BASE;
    // The image is 512 bytes, so offset 0 lands in its last four bytes and offset 0x1FC (508) in
    // its first four, both with the most significant byte first.
    ctrl->write_reg(base + 0x000, 0x11223344);
    ctrl->write_reg(base + 0x1FC, 0xAABBCCDD);
    const auto& mem = ctrl->mem();
    EXPECT_EQ(std::vector<std::uint8_t>(mem.end() - 4, mem.end()),
              (std::vector<std::uint8_t>{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(std::vector<std::uint8_t>(mem.begin(), mem.begin() + 4),
              (std::vector<std::uint8_t>{0xAA, 0xBB, 0xCC, 0xDD}));

    // 0x200 is the first address past the image and base - 4 the last word before it. base + 2
    // lies inside but is not on a word boundary.
    EXPECT_THROW(ctrl->read_reg(base + 0x200), FatalError);
    EXPECT_THROW(ctrl->read_reg(base - 4), FatalError);
    EXPECT_THROW(ctrl->write_reg(base + 2, 1), FatalError);
}

TEST(VirtualRegisters, WriteMasksWithoutMergingAndUpdateOnlySetsBits) {
    FixtureDefinitions defs;
    auto ctrl = make_virtual_controller(chip_description("sorvin"));
    const std::uint32_t reg = ctrl->REGS.EFUSE_DAC_CONF_REG;
    ctrl->write_reg(reg, 0xFFFFFFFF);
    // A masked write stores value & mask and drops the old content: 0x12345678 & 0xFFFF gives
    // 0x5678, where merging with the earlier ones would give 0xFFFF5678.
    ctrl->write_reg(reg, 0x12345678, 0x0000FFFF);
    EXPECT_EQ(ctrl->read_reg(reg), 0x5678u);

    ctrl->update_reg(reg, 0xFF0000, 0x12);  // not shifted: nothing under the mask
    EXPECT_EQ(ctrl->read_reg(reg), 0x5678u);
    // This value is already in position, so it is ORed in: 0x5678 | 0xAB0000 = 0xAB5678.
    ctrl->update_reg(reg, 0xFF0000, 0x00AB0000);
    EXPECT_EQ(ctrl->read_reg(reg), 0xAB5678u);
}

TEST(VirtualRegisters, CleanMemZeroesImageAndFile) {
    FixtureDefinitions defs;
    ScratchDir dir;
    auto ctrl = make_virtual_controller(chip_description("rostik"), dir / "f.bin");
    ctrl->write_efuse(0, 0xF0);
    ctrl->write_reg(*ctrl->REGS.EFUSE_CMD_REG, 0x2);
    ctrl->write_reg(*ctrl->REGS.EFUSE_CMD_REG, 0x1);
    ASSERT_EQ(ctrl->read_efuse(0), 0xF0u);
    ctrl->clean_mem();
    EXPECT_EQ(ctrl->mem(), std::vector<std::uint8_t>(512, 0));
    EXPECT_EQ(read_file(dir / "f.bin"), std::vector<std::uint8_t>(512, 0));
}

}  // namespace
}  // namespace orvex::test
