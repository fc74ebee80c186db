#pragma once

#include <cstdint>
#include <map>

#include "efuse/registers/efuse_registers.h"

namespace orvex::lumet {

// Where the eFuse controller's registers begin.
inline constexpr std::uint32_t EFUSE_BASE = 0x3FF5A000;

// The classic controller's own registers, commands and tables: every block has its own program
// registers, one write command burns whatever they hold, the coding scheme of blocks 1-3 is a
// BLOCK0 field, and one decoder status register covers all blocks.
struct ClassicRegisters {
    std::uint32_t EFUSE_BLK0_RDATA3_REG;
    std::uint32_t EFUSE_RD_CHIP_VER_REV1;
    std::uint32_t EFUSE_BLK0_RDATA5_REG;
    std::uint32_t EFUSE_RD_CHIP_VER_REV2;

    std::uint32_t EFUSE_CLK_REG;
    std::uint32_t EFUSE_CLK_SEL0_MASK;
    std::uint32_t EFUSE_CLK_SEL1_MASK;
    std::uint32_t EFUSE_REG_CONF;
    std::uint32_t EFUSE_CONF_WRITE;
    std::uint32_t EFUSE_CONF_READ;
    std::uint32_t EFUSE_REG_CMD;
    std::uint32_t EFUSE_CMD_WRITE;
    std::uint32_t EFUSE_CMD_READ;
    std::uint32_t EFUSE_CMD_OP_MASK;
    std::uint32_t EFUSE_DAC_CONF_REG;
    std::uint32_t EFUSE_DAC_CLK_DIV_MASK;
    std::uint32_t EFUSE_REG_DEC_STATUS;
    std::uint32_t EFUSE_REG_DEC_STATUS_MASK;
    int EFUSE_CODING_SCHEME_WORD;  // word of BLOCK0
    std::uint32_t EFUSE_CODING_SCHEME_MASK;
    std::map<int, ClkSettings> EFUSE_CLK_SETTINGS;  // by crystal frequency in MHz
};

// The classic controller of the chip.
const ClassicRegisters& classic_registers();

}  // namespace orvex::lumet
