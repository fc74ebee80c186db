#pragma once

#include "chips/chip_tables.h"
#include "efuse/registers/reed_solomon_registers.h"

namespace orvex::tamsk {

// The TAMSK eFuse controller, block table and definition sorting.
const ChipTables& tables();

// The controller's register offsets (BRAMIK has the same controller).
inline constexpr RsRegisterOffsets RS_OFFSETS = {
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

}  // namespace orvex::tamsk
