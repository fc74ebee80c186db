/*
 * Assembles ULVAR's description from its trait tables and the list of fields it requires. No
 * register offsets are given, so the chip keeps the default of KeyPurposeChip. The object is built
 * on the first call and shared from then on.
 */
#include "chips/ulvar/description.h"

#include <string>

#include "chips/ulvar/chip_commands.h"
#include "chips/ulvar/controller_traits.h"
#include "chips/ulvar/efuse_set_table.h"
#include "chips/ulvar/fields_table.h"
#include "chips/ulvar/key_purposes.h"
#include "efuse/definitions/common_field_rules.h"
#include "efuse/definitions/required_fields.h"
#include "efuse/key_purpose_chip.h"

namespace orvex::ulvar {

namespace {

// The fields the program looks up by name in the definition file.
std::vector<RequiredField> required_fields(bool /*revised*/) {
    RequiredFields f;
    add_protection_and_mac(f);
    // mac_ext is true here, in step with the calc_mac_eui64() entry below.
    add_rs_identity(f, WaferVersionParts::whole, /*mac_ext=*/true);
    add_rs_postponed(f);
    add_key_purpose_blocks(f, 6, 4);
    // The calibration fields from here on are named for the ADC report, whose lines are listed in
    // chip_commands.cpp.
    f.add("TEMP_CALIB");
    f.add("OCODE");
    add_adc_attenuations(f, "ADC1", 3, 3);
    f.add_range("ADC1_INIT_CODE_ATTEN0_CH", 0, 6);
    return f.take();
}

}  // namespace

const ChipDescription& description() {
    // Static, because the reference returned must outlive the call.
    static const KeyPurposeChip chip({
        .key = "ulvar",
        .name = "ULVAR",
        .base = 0x600B0800,
        .calc =
            {
                calc_mac_eui64(),
            },
        .field_traits = FIELD_TRAITS,
        .controller = CONTROLLER_TRAITS,
        .efuse_set = EFUSE_SET_TRAITS,
        .required_fields = required_fields,
        .key_commands = KEY_COMMANDS,
        .chip_commands = &CHIP_COMMANDS,
    });
    return chip.description();
}

}  // namespace orvex::ulvar
