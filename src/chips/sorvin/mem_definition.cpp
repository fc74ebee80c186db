/*
 * Builds SORVIN's register, block and field-sorting tables and hands them out as one shared
 * object. tables() creates them on its first call, in dependency order, and later calls return the
 * same object.
 */
#include "chips/sorvin/mem_definition.h"

#include "efuse/definitions/common_field_rules.h"
#include "efuse/registers/key_block_layouts.h"
#include "efuse/registers/reed_solomon_registers.h"

namespace orvex::sorvin {

namespace {

// For example, block 1 has its error count in bits 0-2 of err0 and its fail bit at bit 7, the top
// of block 2's group. Block 8 crosses words: count at bit 28 of err0, fail bit at bit 3 of err1.
EfuseDefineRegisters make_registers() {
    EfuseDefineRegisters r = make_rs_registers(0x60008800, STANDARD_RS_OFFSETS, 11);
    // The fail bit of a block is the top bit of the next block's four-bit group; the last block
    // has none. Error counts sit in the block's own group.
    const std::uint32_t rep0 = *r.EFUSE_RD_REPEAT_ERR0_REG;
    const std::uint32_t err0 = *r.EFUSE_RD_RS_ERR0_REG;
    const std::uint32_t err1 = *r.EFUSE_RD_RS_ERR1_REG;
    r.BLOCK_ERRORS.clear();
    r.BLOCK_FAIL_BIT = {
        {rep0, std::nullopt}, {err0, 7},  {err0, 11}, {err0, 15}, {err0, 19},           {err0, 23},
        {err0, 27},           {err0, 31}, {err1, 3},  {err1, 7},  {err1, std::nullopt},
    };
    // Rows are in block order and must stay level with BLOCK_FAIL_BIT: 11 in each. Block 0 has
    // neither a mask nor a shift.
    r.BLOCK_NUM_ERRORS = {
        {rep0, std::nullopt, std::nullopt},
        {err0, 0x7, 0},
        {err0, 0x7, 4},
        {err0, 0x7, 8},
        {err0, 0x7, 12},
        {err0, 0x7, 16},
        {err0, 0x7, 20},
        {err0, 0x7, 24},
        {err0, 0x7, 28},
        {err1, 0x7, 0},
        {err1, 0x7, 4},
    };
    return r;
}

}  // namespace

const ChipTables& tables() {
    static const EfuseDefineRegisters regs = make_registers();
    static const EfuseDefineBlocks blocks = make_key_purpose_blocks(0x60008800, 6, 6);
    static const FieldSortingRules fields{
        .keyblock_names = key_purpose_keyblock_names(6),
        .dropped_names = {"JTAG_SEL_ENABLE"},
        .calc =
            {
                calc_wafer_version_minor(),
            },
    };
    static const ChipTables t{"sorvin", "SORVIN", regs, blocks, fields};
    return t;
}

}  // namespace orvex::sorvin
