#include "chips/vesko/description.h"

#include <string>

#include "chips/vesko/chip_commands.h"
#include "chips/vesko/controller_traits.h"
#include "chips/vesko/efuse_set_table.h"
#include "chips/vesko/fields_table.h"
#include "chips/vesko/key_purposes.h"
#include "efuse/definitions/common_field_rules.h"
#include "efuse/definitions/required_fields.h"
#include "efuse/registers/key_block_layouts.h"
#include "efuse/registers/reed_solomon_registers.h"

namespace orvex::vesko {

namespace {

EfuseDefineRegisters make_registers() {
    EfuseDefineRegisters r = make_rs_registers(0x600B4800, STANDARD_RS_OFFSETS, 11);
    return r;
}

// The fields the program looks up by name in the definition file.
std::vector<RequiredField> required_fields(bool /*revised*/) {
    RequiredFields f;
    add_protection_and_mac(f);
    add_rs_identity(f, WaferVersionParts::whole, /*mac_ext=*/false);
    add_rs_postponed(f);
    add_key_purpose_blocks(f, 6, 4);
    return f.take();
}

}  // namespace

const ChipDescription& description() {
    static const EfuseDefineRegisters regs = make_registers();
    static const EfuseDefineBlocks blocks = make_key_purpose_blocks(0x600B4800, 6, 6);
    static const FieldSortingRules fields{
        .keyblock_names = key_purpose_keyblock_names(6),
        .dropped_names = {},
        .calc = {},
    };
    static const ChipDescription d{
        .key = "vesko",
        .name = "VESKO",
        .regs = regs,
        .blocks = blocks,
        .field_rules = fields,
        .field_traits = FIELD_TRAITS,
        .controller = &CONTROLLER_TRAITS,
        .efuse_set = &EFUSE_SET_TRAITS,
        .required_fields = required_fields,
        .key_commands = &KEY_COMMANDS,
        .chip_commands = &CHIP_COMMANDS,
    };
    return d;
}

}  // namespace orvex::vesko
