/*
 * Builds QUARN's register, block and field-sorting tables on the first call to tables() and
 * returns the same ChipTables object from then on.
 */
#include "chips/quarn/mem_definition.h"

#include "efuse/definitions/common_field_rules.h"
#include "efuse/registers/key_block_layouts.h"
#include "efuse/registers/reed_solomon_registers.h"

namespace orvex::quarn {

namespace {

// Offsets count from the controller base, so conf lies at 0x60007000 + 0x1CC = 0x600071CC; nullopt
// marks a register this layout does not have.
const RsRegisterOffsets RS_OFFSETS = {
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
    .wr_tim_conf1 = 0x1F4,
    .wr_tim_conf2 = 0x1F8,
    .date = 0x1FC,
};

EfuseDefineRegisters make_registers() {
    EfuseDefineRegisters r = make_rs_registers(0x60007000, RS_OFFSETS, 11);
    return r;
}

}  // namespace

const ChipTables& tables() {
    static const EfuseDefineRegisters regs = make_registers();
    static const EfuseDefineBlocks blocks = make_key_purpose_blocks(0x60007000, 6, 6);
    // The calculated fields repeat those in description.cpp and have to stay in step with them.
    static const FieldSortingRules fields{
        .keyblock_names = key_purpose_keyblock_names(6),
        .dropped_names = {},
        .calc =
            {
                calc_wafer_version_minor(),
                {"PSRAM_CAPACITY", 0, 3, "uint", "identity", "psram_cap",
                 "calc as = PSRAM_CAP_3 << 2 + PSRAM_CAP (read only)"},
            },
    };
    // Built last because it takes the three statics above; being static too, it keeps the returned
    // reference valid.
    static const ChipTables t{"quarn", "QUARN", regs, blocks, fields};
    return t;
}

}  // namespace orvex::quarn
