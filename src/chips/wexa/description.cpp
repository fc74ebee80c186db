#include "chips/wexa/description.h"

#include <string>

#include "chips/wexa/chip_commands.h"
#include "chips/wexa/controller_traits.h"
#include "chips/wexa/efuse_set_table.h"
#include "chips/wexa/fields_table.h"
#include "chips/wexa/key_purposes.h"
#include "efuse/definitions/required_fields.h"
#include "efuse/key_purpose_chip.h"

namespace orvex::wexa {

namespace {

// The usual layout, with the Reed-Solomon error words and the date register elsewhere.
constexpr RsRegisterOffsets RS_OFFSETS = [] {
    RsRegisterOffsets o = STANDARD_RS_OFFSETS;
    o.rs_err0 = 0x190;
    o.rs_err1 = 0x194;
    o.date = 0x198;
    return o;
}();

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
    static const KeyPurposeChip chip({
        .key = "wexa",
        .name = "WEXA",
        .base = 0xC4008000,
        .offsets = &RS_OFFSETS,
        .field_traits = FIELD_TRAITS,
        .controller = CONTROLLER_TRAITS,
        .efuse_set = EFUSE_SET_TRAITS,
        .required_fields = required_fields,
        .key_commands = KEY_COMMANDS,
        .chip_commands = &CHIP_COMMANDS,
    });
    return chip.description();
}

}  // namespace orvex::wexa
