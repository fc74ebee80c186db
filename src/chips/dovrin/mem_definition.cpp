/*
 * Builds the chip's register map, block table and field sorting rules on first use and hands out
 * one shared table made from them. The register map comes from a common Reed-Solomon builder fed
 * with this chip's offsets, after which the entry of the last block is adjusted.
 */
#include "chips/dovrin/mem_definition.h"

#include "efuse/definitions/common_field_rules.h"
#include "efuse/registers/key_block_layouts.h"
#include "efuse/registers/reed_solomon_registers.h"

namespace orvex::dovrin {

namespace {

const RsRegisterOffsets RS_OFFSETS = {
    .clk = 0x1C8,
    .conf = 0x1CC,
    .status = 0x1D4,
    .cmd = 0x1D8,
    .repeat_err0 = 0x168,
    .repeat_err_count = 8,
    .rs_err0 = 0x188,
    .rs_err1 = 0x18C,
    .dac_conf = 0x1EC,
    .rd_tim_conf = 0x1F0,
    .wr_tim_conf0 = std::nullopt,
    .wr_tim_conf1 = 0x1F4,
    .wr_tim_conf2 = 0x1F8,
    .date = 0x190,
};

EfuseDefineRegisters make_registers() {
    // The two adjustments below use back(), so the builder must return at least one BLOCK_ERRORS
    // entry.
    EfuseDefineRegisters r = make_rs_registers(0x20715000, RS_OFFSETS, 10);
    // The last block reports in the second group of RS_ERR1, not the first.
    r.BLOCK_ERRORS.back().err_num_shift = 4;
    r.BLOCK_ERRORS.back().fail_bit = 7;
    return r;
}

}  // namespace

const ChipTables& tables() {
    // Declared before t and static like it, so the parts exist before the table is built and last
    // as long as it does.
    static const EfuseDefineRegisters regs = make_registers();
    static const EfuseDefineBlocks blocks = make_key_purpose_blocks(0x20715000, 9, 5);
    static const FieldSortingRules fields{
        .keyblock_names = key_purpose_keyblock_names(5),
        .dropped_names = {},
        .calc = {},
    };
    static const ChipTables t{"dovrin", "DOVRIN", regs, blocks, fields};
    return t;
}

}  // namespace orvex::dovrin
