/*
 * Assembles QUARN's chip description from the trait tables of its sibling files, a register layout
 * and the list of fields that the definition file has to supply. The first call to description()
 * builds one KeyPurposeChip, and later calls return the description held by that same object.
 */
#include "chips/quarn/description.h"

#include <string>

#include "chips/quarn/chip_commands.h"
#include "chips/quarn/controller_traits.h"
#include "chips/quarn/efuse_set_table.h"
#include "chips/quarn/fields_table.h"
#include "chips/quarn/key_purposes.h"
#include "efuse/definitions/common_field_rules.h"
#include "efuse/definitions/required_fields.h"
#include "efuse/key_purpose_chip.h"

namespace orvex::quarn {

namespace {

// The usual layout, with the write timing registers one word further on.
constexpr RsRegisterOffsets RS_OFFSETS = [] {
    RsRegisterOffsets o = STANDARD_RS_OFFSETS;
    o.wr_tim_conf1 = 0x1F4;
    o.wr_tim_conf2 = 0x1F8;
    return o;
}();

// The fields the program looks up by name in the definition file.
std::vector<RequiredField> required_fields(bool /*revised*/) {
    RequiredFields f;
    add_protection_and_mac(f);
    add_rs_identity(f, WaferVersionParts::split_minor, /*mac_ext=*/false);
    add_rs_postponed(f);
    add_key_purpose_blocks(f, 6, 4);
    // The two parts of PSRAM_CAPACITY are 1 and 2 bits wide, which gives the calculated field
    // below its 3 bits.
    f.add("PSRAM_CAP_3", 1);
    f.add("PSRAM_CAP", 2);
    // The burn check in controller_hooks.cpp looks up both USB switches by these exact names.
    f.add("DIS_USB_JTAG");
    f.add("DIS_USB_SERIAL_JTAG");
    add_vdd_spi(f);
    f.add("TEMP_CALIB");
    f.add("OCODE");
    // These arguments repeat those of the ADC report in chip_commands.cpp, so a change to one list
    // needs the same change in the other.
    add_adc_attenuations(f, "ADC1", 3, 3);
    add_adc_attenuations(f, "ADC2", 3, 2);
    return f.take();
}

}  // namespace

const ChipDescription& description() {
    static const KeyPurposeChip chip({
        .key = "quarn",
        .name = "QUARN",
        .base = 0x60007000,
        .offsets = &RS_OFFSETS,
        .calc =
            {
                calc_wafer_version_minor(),
                {"PSRAM_CAPACITY", 0, 3, "uint", "identity", "psram_cap",
                 "calc as = PSRAM_CAP_3 << 2 + PSRAM_CAP (read only)"},
            },
        .field_traits = FIELD_TRAITS,
        .controller = CONTROLLER_TRAITS,
        .efuse_set = EFUSE_SET_TRAITS,
        .virtual_chip = {.minor_version = 2},
        .required_fields = required_fields,
        .key_commands = KEY_COMMANDS,
        .chip_commands = &CHIP_COMMANDS,
    });
    return chip.description();
}

}  // namespace orvex::quarn
