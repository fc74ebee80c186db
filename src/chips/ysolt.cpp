#include "chips/ysolt.h"

#include <string>
#include <vector>

#include "efuse/chip_commands/adc_report_lines.h"
#include "efuse/chip_commands/chip_commands_traits.h"
#include "efuse/chip_parts.h"
#include "efuse/controller/controller_traits.h"
#include "efuse/definitions/common_field_rules.h"
#include "efuse/definitions/required_fields.h"
#include "efuse/fields/field_traits.h"
#include "efuse/fields/field_traits_profiles.h"
#include "efuse/key_purpose_chip.h"
#include "efuse/keys/key_commands_traits.h"
#include "efuse/keys/key_purpose_table.h"

namespace orvex::ysolt {

namespace {

constexpr KeyPurposeRow OWN[] = {named_purpose("USER"), named_purpose("ECDSA_KEY"),
                                 named_purpose("RESERVED", 2), named_purpose("XTS_AES_128_KEY")};

// KEY_PURPOSE_5 cannot hold these keys (a hardware bug).
constexpr PurposeMatch REFUSED_ON_KEY_PURPOSE_5[] = {{"XTS_AES_128_KEY"}, {"ECDSA_KEY"}};

}  // namespace

// What YSOLT's key blocks can be used for, in the order of the help lists.
const KeyPurposeTable KEY_PURPOSES({OWN, HMAC_PURPOSES, SECURE_BOOT_DIGESTS},
                                   {
                                       .refused_on_key_purpose_5 = REFUSED_ON_KEY_PURPOSE_5,
                                   });

// How burn-key and burn-key-digest treat them.
const KeyCommandsTraits KEY_COMMANDS = {
    .purposes = &KEY_PURPOSES,
    .hardware_k = HardwareK::up_to_chip_version,
    .hardware_k_max_chip_version = 101,
};

// How YSOLT's eFuse fields differ: the class types its factory knows, its MAC form and the values
// it keeps in several fields.
constexpr FieldTraits FIELD_TRAITS =
    new_mac_traits("YSOLT", MacBlankRule::calculated_only, &KEY_PURPOSES);

// How YSOLT's eFuse controller differs from the other Reed-Solomon controllers.
const ControllerTraits CONTROLLER_TRAITS = {
    .accepted_xtal_mhz = ONLY_32_MHZ,
    .xtal_message = ONLY_32_MHZ_MESSAGE,
    .timing = TimingSetup::common,
};

// How the eFuse set of YSOLT differs from the other Reed-Solomon chips.
const EfuseSetTraits EFUSE_SET_TRAITS = {
    .calibration_threshold = 2,
    // Revisions up to v1.1 have a few BLOCK0 fields that later ones dropped.
    .early_revision_fields = EarlyRevisionFields{101, "ysolt_v0.0_v1.1"},
};

namespace {

std::vector<AdcReportLine> adc_lines() {
    std::vector<AdcReportLine> lines{temperature_line(), heading_line(""), heading_line("ADC1:")};
    add_numbered_lines(lines, "ADC1_", "AVE_INITCODE_ATTEN", 0, 3, "", 25);
    add_numbered_lines(lines, "ADC1_", "HI_DOUT_ATTEN", 0, 3, "", 25);
    add_numbered_lines(lines, "ADC1_", "CH", 0, 4, "_ATTEN0_INITCODE_DIFF", 25);
    return lines;
}

}  // namespace

// YSOLT's forms of set-flash-voltage, adc-info and the custom MAC commands.
const ChipCommandsTraits CHIP_COMMANDS{
    .adc_report = {.form = AdcReportForm::fixed_lines, .min_block_version = 2, .lines = adc_lines},
};

namespace {

// The fields the program looks up by name in the definition file.
std::vector<RequiredField> required_fields(bool /*revised*/) {
    RequiredFields f;
    add_protection_and_mac(f);
    add_rs_identity(f, WaferVersionParts::whole, /*mac_ext=*/true);
    add_rs_postponed(f);
    add_key_purpose_blocks(f, 6, 4);
    f.add("ECDSA_FORCE_USE_HARDWARE_K");
    f.add("TEMP_CALIB");
    f.add_range("ADC1_AVE_INITCODE_ATTEN", 0, 3);
    f.add_range("ADC1_HI_DOUT_ATTEN", 0, 3);
    f.add_range("ADC1_CH", 0, 4, "_ATTEN0_INITCODE_DIFF");
    return f.take();
}

}  // namespace

const ChipDescription& description() {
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
