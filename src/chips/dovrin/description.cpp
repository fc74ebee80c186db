#include "chips/dovrin/description.h"

#include <string>

#include "chips/dovrin/controller_traits.h"
#include "chips/dovrin/efuse_set_table.h"
#include "chips/dovrin/fields_table.h"
#include "chips/dovrin/key_purposes.h"
#include "efuse/definitions/required_fields.h"
#include "efuse/key_purpose_chip.h"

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

void adjust_registers(EfuseDefineRegisters& r) {
    // The last block reports in the second group of RS_ERR1, not the first.
    r.BLOCK_ERRORS.back().err_num_shift = 4;
    r.BLOCK_ERRORS.back().fail_bit = 7;
}

// The fields the program looks up by name in the definition file.
std::vector<RequiredField> required_fields(bool /*revised*/) {
    RequiredFields f;
    add_protection_and_mac(f);
    add_rs_identity(f, WaferVersionParts::whole, /*mac_ext=*/false);
    add_rs_postponed(f);
    add_key_purpose_blocks(f, 5, 4);
    return f.take();
}

}  // namespace

const ChipDescription& description() {
    static const KeyPurposeChip chip({
        .key = "dovrin",
        .name = "DOVRIN",
        .base = 0x20715000,
        .offsets = &RS_OFFSETS,
        .adjust_registers = adjust_registers,
        .block0_words = 9,
        .key_blocks = 5,
        .field_traits = FIELD_TRAITS,
        .controller = CONTROLLER_TRAITS,
        .efuse_set = EFUSE_SET_TRAITS,
        // Burning accepts only a 32 MHz crystal on this chip.
        .virtual_chip = {.crystal_mhz = 32},
        .required_fields = required_fields,
        .key_commands = KEY_COMMANDS,
    });
    return chip.description();
}

}  // namespace orvex::dovrin
