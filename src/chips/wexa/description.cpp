#include "chips/wexa/description.h"

#include <string>

#include "chips/wexa/chip_commands.h"
#include "chips/wexa/controller_traits.h"
#include "chips/wexa/efuse_set_table.h"
#include "chips/wexa/fields_table.h"
#include "chips/wexa/key_purposes.h"
#include "efuse/definitions/common_field_rules.h"
#include "efuse/definitions/required_fields.h"
#include "efuse/registers/key_block_layouts.h"
#include "efuse/registers/reed_solomon_registers.h"

namespace orvex::wexa {

namespace {

const RsRegisterOffsets RS_OFFSETS = {
    .clk = 0x1C8,
    .conf = 0x1CC,
    .status = 0x1D0,
    .cmd = 0x1D4,
    .repeat_err0 = 0x17C,
    .repeat_err_count = 5,
    .rs_err0 = 0x190,
    .rs_err1 = 0x194,
    .dac_conf = 0x1E8,
    .rd_tim_conf = 0x1EC,
    .wr_tim_conf0 = std::nullopt,
    .wr_tim_conf1 = 0x1F0,
    .wr_tim_conf2 = 0x1F4,
    .date = 0x198,
};

EfuseDefineRegisters make_registers() {
    EfuseDefineRegisters r = make_rs_registers(0xC4008000, RS_OFFSETS, 11);
    return r;
}

// The fields the program looks up by name in the definition file.
std::vector<RequiredField> required_fields(bool /*revised*/) {
    RequiredFields f;
    add_protection_and_mac(f);
    add_rs_identity(f, WaferVersionParts::whole, /*mac_ext=*/false);
    add_rs_postponed(f, /*spi_boot_crypt_cnt=*/false);
    add_key_purpose_blocks(f, 6, 4);
    return f.take();
}

}  // namespace

const ChipDescription& description() {
    static const EfuseDefineRegisters regs = make_registers();
    static const EfuseDefineBlocks blocks = make_key_purpose_blocks(0xC4008000, 6, 6);
    static const FieldSortingRules fields{
        .keyblock_names = key_purpose_keyblock_names(6),
        .dropped_names = {},
        .calc = {},
    };
    static const ChipDescription d{
        .key = "wexa",
        .name = "WEXA",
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

}  // namespace orvex::wexa
