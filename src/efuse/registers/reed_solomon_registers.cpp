/*
 * Turns a table of offsets into absolute register addresses, adds the command values and bit
 * fields that do not depend on the offsets, then derives one error entry per block from the
 * addresses just set.
 */
#include "efuse/registers/reed_solomon_registers.h"

namespace orvex {

namespace {

// Keeps an absent register absent; adding a default offset of 0 would make it look like the
// register at the base.
std::optional<std::uint32_t> at(std::uint32_t base, std::optional<std::uint32_t> offset) {
    if (!offset) return std::nullopt;
    return base + *offset;
}

}  // namespace

EfuseDefineRegisters make_rs_registers(std::uint32_t base, const RsRegisterOffsets& o,
                                       int block_count) {
    EfuseDefineRegisters r;
    r.DR_REG_EFUSE_BASE = base;
    r.EFUSE_MEM_SIZE = 0x200;

    r.EFUSE_PGM_DATA0_REG = base;
    r.EFUSE_CHECK_VALUE0_REG = base + 0x020;
    r.EFUSE_CLK_REG = base + o.clk;
    r.EFUSE_CONF_REG = base + o.conf;
    r.EFUSE_STATUS_REG = base + o.status;
    r.EFUSE_CMD_REG = base + o.cmd;
    r.EFUSE_RD_REPEAT_ERR0_REG = base + o.repeat_err0;
    r.EFUSE_RD_REPEAT_ERR_COUNT = o.repeat_err_count;
    r.EFUSE_RD_RS_ERR0_REG = base + o.rs_err0;
    r.EFUSE_RD_RS_ERR1_REG = at(base, o.rs_err1);
    r.EFUSE_DAC_CONF_REG = base + o.dac_conf;
    r.EFUSE_RD_TIM_CONF_REG = at(base, o.rd_tim_conf);
    r.EFUSE_WR_TIM_CONF0_REG = at(base, o.wr_tim_conf0);
    r.EFUSE_WR_TIM_CONF1_REG = base + o.wr_tim_conf1;
    r.EFUSE_WR_TIM_CONF2_REG = base + o.wr_tim_conf2;
    r.EFUSE_DATE_REG = at(base, o.date);

    r.EFUSE_WRITE_OP_CODE = 0x5A5A;
    r.EFUSE_READ_OP_CODE = 0x5AA5;
    r.EFUSE_PGM_CMD = 0x2;
    r.EFUSE_READ_CMD = 0x1;
    r.EFUSE_PGM_CMD_MASK = 0x3;

    r.EFUSE_DAC_CLK_DIV_S = 0;
    r.EFUSE_DAC_CLK_DIV_M = 0xFF;
    r.EFUSE_DAC_NUM_S = 9;
    r.EFUSE_DAC_NUM_M = 0xFF << 9;
    r.EFUSE_PWR_ON_NUM_S = 8;
    r.EFUSE_PWR_ON_NUM_M = 0xFFFF << 8;
    r.EFUSE_PWR_OFF_NUM_S = 0;
    r.EFUSE_PWR_OFF_NUM_M = 0xFFFF;

    // BLOCK0 goes first so that an entry's index equals its block number. It has no shift or fail
    // bit here, and the address must already be set above because it is dereferenced.
    r.BLOCK_ERRORS.push_back({.reg = *r.EFUSE_RD_REPEAT_ERR0_REG});
    for (int block = 1; block < block_count; ++block) {
        const bool first_word = block <= 8;
        // Eight blocks of four bits fill one word. Block 8 has shift 28 and fail bit 31; block 9
        // starts over in the second word with shift 0 and fail bit 3. `block_count` includes
        // BLOCK0, so 11 gives blocks 0 to 10.
        const int shift = first_word ? 4 * (block - 1) : 4 * (block - 9);
        const std::uint32_t reg =
            first_word ? *r.EFUSE_RD_RS_ERR0_REG : r.EFUSE_RD_RS_ERR1_REG.value_or(0);
        r.BLOCK_ERRORS.push_back(
            {.reg = reg, .err_num_mask = 0x7, .err_num_shift = shift, .fail_bit = shift + 3});
    }
    return r;
}

}  // namespace orvex
