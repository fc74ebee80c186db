/*
 * Assembles ZERRET's registers, key blocks and field sorting rules into one ChipTables object that
 * lives until the program ends.
 */
#include "chips/zerret/mem_definition.h"

#include "efuse/definitions/common_field_rules.h"
#include "efuse/registers/key_block_layouts.h"
#include "efuse/registers/reed_solomon_registers.h"

namespace orvex::zerret {

namespace {

EfuseDefineRegisters make_registers() {
    EfuseDefineRegisters r = make_rs_registers(0x600B4000, STANDARD_RS_OFFSETS, 11);
    return r;
}

}  // namespace

const ChipTables& tables() {
    // Built on the first call, in the order written, so the parts exist before t is made from
    // them. The base address must match the one in make_registers.
    static const EfuseDefineRegisters regs = make_registers();
    static const EfuseDefineBlocks blocks = make_key_purpose_blocks(0x600B4000, 6, 6);
    static const FieldSortingRules fields{
        .keyblock_names = key_purpose_keyblock_names(6),
        .dropped_names = {},
        .calc =
            {
                calc_mac_eui64(),
            },
    };
    static const ChipTables t{"zerret", "ZERRET", regs, blocks, fields};
    return t;
}

}  // namespace orvex::zerret
