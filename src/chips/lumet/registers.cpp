/*
 * Holds the controller's register addresses, masks, command values and clock table, built on first
 * use and shared by the real and the virtual controller.
 */
#include "chips/lumet/registers.h"

namespace orvex::lumet {

namespace {

constexpr std::uint32_t BASE = EFUSE_BASE;

ClassicRegisters make_classic_registers() {
    // Designated initializers must follow the member order of ClassicRegisters, so a new member
    // goes in the same place in both. The two clock select masks cover neighbouring bytes of one
    // register, 0x00FF and 0xFF00.
    return {
        .EFUSE_BLK0_RDATA3_REG = BASE + 0x00C,
        .EFUSE_RD_CHIP_VER_REV1 = 1u << 15,
        .EFUSE_BLK0_RDATA5_REG = BASE + 0x014,
        .EFUSE_RD_CHIP_VER_REV2 = 1u << 20,

        .EFUSE_CLK_REG = BASE + 0x0F8,
        .EFUSE_CLK_SEL0_MASK = 0x00FF,
        .EFUSE_CLK_SEL1_MASK = 0xFF00,

        .EFUSE_REG_CONF = BASE + 0x0FC,
        .EFUSE_CONF_WRITE = 0x5A5A,
        .EFUSE_CONF_READ = 0x5AA5,

        .EFUSE_REG_CMD = BASE + 0x104,
        .EFUSE_CMD_WRITE = 0x2,
        .EFUSE_CMD_READ = 0x1,
        .EFUSE_CMD_OP_MASK = 0x3,

        .EFUSE_DAC_CONF_REG = BASE + 0x118,
        .EFUSE_DAC_CLK_DIV_MASK = 0xFF,

        .EFUSE_REG_DEC_STATUS = BASE + 0x11C,
        .EFUSE_REG_DEC_STATUS_MASK = 0xFFF,

        // The coding scheme of blocks 1-3 lives in BLOCK0.
        .EFUSE_CODING_SCHEME_WORD = 6,
        .EFUSE_CODING_SCHEME_MASK = 0x3,

        // Crystal MHz -> (clock select 0, clock select 1, DAC clock divider).
        .EFUSE_CLK_SETTINGS =
            {
                {26, {250, 255, 52}},
                {40, {160, 255, 80}},
                {80, {80, 128, 100}},
            },
    };
}

}  // namespace

const ClassicRegisters& classic_registers() {
    // Built once and kept until the program ends, so the controllers can hold references to it.
    static const ClassicRegisters regs = make_classic_registers();
    return regs;
}

}  // namespace orvex::lumet
