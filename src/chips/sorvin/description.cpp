#include "chips/sorvin/description.h"

#include <string>

#include "chips/sorvin/chip_commands.h"
#include "chips/sorvin/controller_traits.h"
#include "chips/sorvin/efuse_set_table.h"
#include "chips/sorvin/fields_table.h"
#include "chips/sorvin/key_purposes.h"
#include "efuse/definitions/common_field_rules.h"
#include "efuse/definitions/required_fields.h"
#include "efuse/key_purpose_chip.h"

namespace orvex::sorvin {

namespace {

void adjust_registers(EfuseDefineRegisters& r) {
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
}

// The fields the program looks up by name in the definition file.
std::vector<RequiredField> required_fields(bool /*revised*/) {
    RequiredFields f;
    add_protection_and_mac(f);
    add_rs_identity(f, WaferVersionParts::split_minor, /*mac_ext=*/false);
    add_rs_postponed(f);
    add_key_purpose_blocks(f, 6, 4);
    f.add("JTAG_SEL_ENABLE");
    f.add("TEMP_CALIB");
    f.add("OCODE");
    add_adc_attenuations(f, "ADC1", 3, 3);
    return f.take();
}

}  // namespace

const ChipDescription& description() {
    static const KeyPurposeChip chip({
        .key = "sorvin",
        .name = "SORVIN",
        .base = 0x60008800,
        .adjust_registers = adjust_registers,
        .dropped_names = {"JTAG_SEL_ENABLE"},
        .calc =
            {
                calc_wafer_version_minor(),
            },
        .field_traits = FIELD_TRAITS,
        .controller = CONTROLLER_TRAITS,
        .efuse_set = EFUSE_SET_TRAITS,
        .virtual_chip = {.minor_version = 4},
        .required_fields = required_fields,
        .key_commands = KEY_COMMANDS,
        .chip_commands = &CHIP_COMMANDS,
    });
    return chip.description();
}

}  // namespace orvex::sorvin
