#pragma once

#include <cstdint>
#include <optional>

#include "efuse/registers/efuse_registers.h"

namespace orvex {

// Offsets from the eFuse base of the registers whose place differs between the Reed-Solomon
// controllers. The program buffer (+0x000) and its check words (+0x020) are the same on all.
struct RsRegisterOffsets {
    std::uint32_t clk, conf, status, cmd;
    std::uint32_t repeat_err0;  // first repeat-error word of BLOCK0
    int repeat_err_count;
    std::uint32_t rs_err0;
    std::optional<std::uint32_t> rs_err1;
    std::uint32_t dac_conf;
    std::optional<std::uint32_t> rd_tim_conf;
    std::optional<std::uint32_t> wr_tim_conf0;
    std::uint32_t wr_tim_conf1, wr_tim_conf2;
    std::optional<std::uint32_t> date;
};

// The layout most Reed-Solomon controllers share.
inline constexpr RsRegisterOffsets STANDARD_RS_OFFSETS = {
    .clk = 0x1C8,
    .conf = 0x1CC,
    .status = 0x1D0,
    .cmd = 0x1D4,
    .repeat_err0 = 0x17C,
    .repeat_err_count = 5,
    .rs_err0 = 0x1C0,
    .rs_err1 = 0x1C4,
    .dac_conf = 0x1E8,
    .rd_tim_conf = 0x1EC,
    .wr_tim_conf0 = std::nullopt,
    .wr_tim_conf1 = 0x1F0,
    .wr_tim_conf2 = 0x1F4,
    .date = 0x1FC,
};

// The layout of the later controllers: status and command one word further on, the
// Reed-Solomon error words at 0x190 and the timing registers one word further on.
inline constexpr RsRegisterOffsets SHIFTED_RS_OFFSETS = {
    .clk = 0x1C8,
    .conf = 0x1CC,
    .status = 0x1D4,
    .cmd = 0x1D8,
    .repeat_err0 = 0x17C,
    .repeat_err_count = 5,
    .rs_err0 = 0x190,
    .rs_err1 = 0x194,
    .dac_conf = 0x1EC,
    .rd_tim_conf = 0x1F0,
    .wr_tim_conf0 = std::nullopt,
    .wr_tim_conf1 = 0x1F4,
    .wr_tim_conf2 = 0x1F8,
    .date = 0x198,
};

// A Reed-Solomon controller's map at `base`: registers, the command values, the bit fields every
// such controller has (EFUSE_DAC_NUM too, which a chip without it resets) and, for `block_count`
// blocks, the usual BLOCK_ERRORS table (four bits per block: count in the low three, fail bit on
// top; blocks 1-8 in RS_ERR0, the rest in RS_ERR1).
EfuseDefineRegisters make_rs_registers(std::uint32_t base, const RsRegisterOffsets& offsets,
                                       int block_count);

}  // namespace orvex
