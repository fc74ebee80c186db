/*
 * Builds TAMSK's register, block and field-sorting tables on the first call of tables() and
 * returns the same object afterwards. Unlike SORVIN, it takes the register layout as the shared
 * builder makes it, with its own offsets.
 */
#include "chips/tamsk/mem_definition.h"

#include "efuse/definitions/common_field_rules.h"
#include "efuse/registers/key_block_layouts.h"
#include "efuse/registers/reed_solomon_registers.h"

namespace orvex::tamsk {

namespace {

EfuseDefineRegisters make_registers() {
    EfuseDefineRegisters r = make_rs_registers(0x600B4800, RS_OFFSETS, 11);
    return r;
}

}  // namespace

// The locals are initialized in the order written, so the three parts exist before t is made from
// them. All are static, which keeps the returned reference valid after the call.
const ChipTables& tables() {
    static const EfuseDefineRegisters regs = make_registers();
    // The base address must equal the one in make_registers().
    static const EfuseDefineBlocks blocks = make_key_purpose_blocks(0x600B4800, 6, 6);
    static const FieldSortingRules fields{
        .keyblock_names = key_purpose_keyblock_names(6),
        .dropped_names = {},
        .calc =
            {
                calc_mac_eui64(),
                {"RECOVERY_BOOTLOADER_FLASH_SECTOR", 0, 12, "uint", "config", "recovery_bootloader",
                 "calc recovery_bootloader = recovery_bootloader_hi << 9 + recovery_bootloader_lo"},
                {"BOOTLOADER_ANTI_ROLLBACK_SECURE_VERSION", 0, 4, "uint", "config",
                 "bootloader_anti_rollback",
                 "calc ANTI_ROLLBACK_SECURE_VERSION = ANTI_ROLLBACK_SECURE_VERSION_HI << 3 + "
                 "ANTI_ROLLBACK_SECURE_VERSION_LO"},
            },
    };
    static const ChipTables t{"tamsk", "TAMSK", regs, blocks, fields};
    return t;
}

}  // namespace orvex::tamsk
