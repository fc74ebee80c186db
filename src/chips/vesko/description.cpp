/*
 * Assembles VESKO's description from its trait tables and a short list of required fields. It has
 * no calculated fields and leaves the register offsets at their default. The object is built once,
 * on the first call.
 */
#include "chips/vesko/description.h"

#include <string>

#include "chips/vesko/chip_commands.h"
#include "chips/vesko/controller_traits.h"
#include "chips/vesko/efuse_set_table.h"
#include "chips/vesko/fields_table.h"
#include "chips/vesko/key_purposes.h"
#include "efuse/definitions/required_fields.h"
#include "efuse/key_purpose_chip.h"

namespace orvex::vesko {

namespace {

// The fields the program looks up by name in the definition file.
std::vector<RequiredField> required_fields(bool /*revised*/) {
    RequiredFields f;
    add_protection_and_mac(f);
    // mac_ext is false and description() accordingly has no calc_mac_eui64() entry; the two go
    // together.
    add_rs_identity(f, WaferVersionParts::whole, /*mac_ext=*/false);
    add_rs_postponed(f);
    add_key_purpose_blocks(f, 6, 4);
    return f.take();
}

}  // namespace

const ChipDescription& description() {
    // Static, because the reference returned must outlive the call.
    static const KeyPurposeChip chip({
        .key = "vesko",
        .name = "VESKO",
        .base = 0x600B4800,
        .field_traits = FIELD_TRAITS,
        .controller = CONTROLLER_TRAITS,
        .efuse_set = EFUSE_SET_TRAITS,
        .required_fields = required_fields,
        .key_commands = KEY_COMMANDS,
        .chip_commands = &CHIP_COMMANDS,
    });
    return chip.description();
}

}  // namespace orvex::vesko
