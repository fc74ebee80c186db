/*
 * Builds CADREL's register, block and field-sorting tables on first use and bundles them for the
 * chip lookup.
 */
#include "chips/cadrel/mem_definition.h"

#include "efuse/definitions/common_field_rules.h"
#include "efuse/registers/key_block_layouts.h"
#include "efuse/registers/reed_solomon_registers.h"

namespace orvex::cadrel {

namespace {

// Registers and blocks are both built from the same base address, so a change here also belongs in
// the block table below.
EfuseDefineRegisters make_registers() {
    EfuseDefineRegisters r = make_rs_registers(0x5012D000, STANDARD_RS_OFFSETS, 11);
    return r;
}

}  // namespace

const ChipTables& tables() {
    static const EfuseDefineRegisters regs = make_registers();
    static const EfuseDefineBlocks blocks = make_key_purpose_blocks(0x5012D000, 6, 6);
    // The two calculated rows also stand in CADREL's description; keep both copies equal.
    static const FieldSortingRules fields{
        .keyblock_names = key_purpose_keyblock_names(6),
        .dropped_names = {},
        .calc =
            {
                {"WAFER_VERSION_MAJOR", 0, 3, "uint", "identity", "wafer",
                 "calc WAFER VERSION MAJOR from (WAFER_VERSION_MAJOR_HI << 2) + "
                 "WAFER_VERSION_MAJOR_LO "
                 "(read only)"},
                {"RECOVERY_BOOTLOADER_FLASH_SECTOR", 0, 12, "uint", "config", "recovery_bootloader",
                 "recovery_bootloader = RECOVERY_BOOTLOADER_FLASH_SECTOR_0_1 + 2_2 + 3_6 + 7_7 + "
                 "8_10 + 11_11",
                 "RECOVERY_BOOTLOADER_FLASH_SECTOR_0_1"},
            },
    };
    // This holds references to the three objects above, so they must be static too; as plain
    // locals they would dangle after the return.
    static const ChipTables t{"cadrel", "CADREL", regs, blocks, fields};
    return t;
}

}  // namespace orvex::cadrel
