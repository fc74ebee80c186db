#include "chips/quarn/description.h"

#include <string>

#include "chips/quarn/chip_commands.h"
#include "chips/quarn/controller_traits.h"
#include "chips/quarn/efuse_set_table.h"
#include "chips/quarn/fields_table.h"
#include "chips/quarn/key_purposes.h"
#include "efuse/definitions/common_field_rules.h"
#include "efuse/definitions/required_fields.h"
#include "efuse/registers/key_block_layouts.h"
#include "efuse/registers/reed_solomon_registers.h"

namespace orvex::quarn {

namespace {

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

// The fields the program looks up by name in the definition file.
std::vector<RequiredField> required_fields(bool /*revised*/) {
    RequiredFields f;
    add_protection_and_mac(f);
    add_rs_identity(f, WaferVersionParts::split_minor, /*mac_ext=*/false);
    add_rs_postponed(f);
    add_key_purpose_blocks(f, 6, 4);
    f.add("PSRAM_CAP_3", 1);
    f.add("PSRAM_CAP", 2);
    f.add("DIS_USB_JTAG");
    f.add("DIS_USB_SERIAL_JTAG");
    add_vdd_spi(f);
    f.add("TEMP_CALIB");
    f.add("OCODE");
    add_adc_attenuations(f, "ADC1", 3, 3);
    add_adc_attenuations(f, "ADC2", 3, 2);
    return f.take();
}

}  // namespace

const ChipDescription& description() {
    static const EfuseDefineRegisters regs = make_registers();
    static const EfuseDefineBlocks blocks = make_key_purpose_blocks(0x60007000, 6, 6);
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
    static const ChipDescription d{
        .key = "quarn",
        .name = "QUARN",
        .regs = regs,
        .blocks = blocks,
        .field_rules = fields,
        .field_traits = FIELD_TRAITS,
        .controller = &CONTROLLER_TRAITS,
        .efuse_set = &EFUSE_SET_TRAITS,
        .virtual_chip = {.minor_version = 2},
        .required_fields = required_fields,
        .key_commands = &KEY_COMMANDS,
        .chip_commands = &CHIP_COMMANDS,
    };
    return d;
}

}  // namespace orvex::quarn
