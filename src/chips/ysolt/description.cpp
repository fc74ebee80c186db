/*
 * Assembles YSOLT's description from its trait tables, its required fields and one calculated MAC
 * field. The object is built on the first call of description() and shared from then on.
 */
#include "chips/ysolt/description.h"

#include <string>

#include "chips/ysolt/chip_commands.h"
#include "chips/ysolt/controller_traits.h"
#include "chips/ysolt/efuse_set_table.h"
#include "chips/ysolt/fields_table.h"
#include "chips/ysolt/key_purposes.h"
#include "efuse/definitions/common_field_rules.h"
#include "efuse/definitions/required_fields.h"
#include "efuse/key_purpose_chip.h"

namespace orvex::ysolt {

namespace {

// The fields the program looks up by name in the definition file.
std::vector<RequiredField> required_fields(bool /*revised*/) {
    RequiredFields f;
    add_protection_and_mac(f);
    // mac_ext is true here, in step with the calc_mac_eui64() entry below.
    add_rs_identity(f, WaferVersionParts::whole, /*mac_ext=*/true);
    add_rs_postponed(f);
    add_key_purpose_blocks(f, 6, 4);
    f.add("ECDSA_FORCE_USE_HARDWARE_K");
    f.add("TEMP_CALIB");
    // These three ranges cover the fields printed by adc_lines() in chip_commands.cpp, so a change
    // of bounds or suffix has to be made in both places.
    f.add_range("ADC1_AVE_INITCODE_ATTEN", 0, 3);
    f.add_range("ADC1_HI_DOUT_ATTEN", 0, 3);
    f.add_range("ADC1_CH", 0, 4, "_ATTEN0_INITCODE_DIFF");
    return f.take();
}

}  // namespace

const ChipDescription& description() {
    // Static, because the reference returned must outlive the call. The virtual chip gets a 32 MHz
    // crystal, the one frequency that controller_traits.cpp accepts.
    static const KeyPurposeChip chip({
        .key = "ysolt",
        .name = "YSOLT",
        .base = 0x600B0800,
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
        .chip_commands = &CHIP_COMMANDS,
    });
    return chip.description();
}

}  // namespace orvex::ysolt
