/*
 * Joins BRAMIK's own values, such as its base address, with the tables defined in its sibling
 * sources, and returns a reference to one shared description. The required-field list goes in as a
 * function rather than as a finished list.
 */
#include "chips/bramik/description.h"

#include <string>

#include "chips/bramik/controller_traits.h"
#include "chips/bramik/efuse_set_table.h"
#include "chips/bramik/fields_table.h"
#include "chips/bramik/key_purposes.h"
#include "efuse/definitions/common_field_rules.h"
#include "efuse/definitions/required_fields.h"
#include "efuse/key_purpose_chip.h"

namespace orvex::bramik {

namespace {

// The fields the program looks up by name in the definition file.
std::vector<RequiredField> required_fields(bool /*revised*/) {
    // The revision flag is ignored, so both values give the same list.
    RequiredFields f;
    add_protection_and_mac(f);
    add_rs_identity(f, WaferVersionParts::whole, /*mac_ext=*/true);
    add_rs_postponed(f);
    // Six key blocks, each with a five-bit purpose.
    add_key_purpose_blocks(f, 6, 5);
    return f.take();
}

}  // namespace

const ChipDescription& description() {
    // Built on the first call, so the tables of other source files are ready as long as nothing
    // calls this during static initialisation.
    static const KeyPurposeChip chip({
        .key = "bramik",
        .name = "BRAMIK",
        .base = 0x600B1800,
        .offsets = &SHIFTED_RS_OFFSETS,
        .calc =
            {
                calc_mac_eui64(),
            },
        .field_traits = FIELD_TRAITS,
        .controller = CONTROLLER_TRAITS,
        .efuse_set = EFUSE_SET_TRAITS,
        .virtual_chip = {.crystal_mhz = 32},
        .required_fields = required_fields,
        .key_commands = KEY_COMMANDS,
    });
    return chip.description();
}

}  // namespace orvex::bramik
