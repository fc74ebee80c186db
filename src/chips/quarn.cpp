#include "chips/quarn.h"

#include <string>
#include <vector>

#include "efuse/chip_commands/adc_report_lines.h"
#include "efuse/chip_commands/chip_commands_traits.h"
#include "efuse/chip_commands/vdd_spi_flash_voltage.h"
#include "efuse/chip_parts.h"
#include "efuse/controller/controller_host.h"
#include "efuse/controller/controller_traits.h"
#include "efuse/definitions/common_field_rules.h"
#include "efuse/definitions/required_fields.h"
#include "efuse/fields/field_traits.h"
#include "efuse/fields/field_traits_profiles.h"
#include "efuse/key_purpose_chip.h"
#include "efuse/keys/key_commands_traits.h"
#include "efuse/keys/key_purpose_table.h"
#include "efuse/sets/flash_voltage_text.h"

namespace orvex::quarn {

namespace {

constexpr KeyPurposeRow OWN_FIRST[] = {
    named_purpose("USER"), named_purpose("RESERVED"), named_purpose("XTS_AES_256_KEY_1"),
    named_purpose("XTS_AES_256_KEY_2"), named_purpose("XTS_AES_128_KEY")};
constexpr KeyPurposeRow OWN_LAST[] = {named_purpose("XTS_AES_256_KEY")};

// KEY_PURPOSE_5 cannot hold an AES-XTS key (a hardware bug).
constexpr PurposeMatch REFUSED_ON_KEY_PURPOSE_5[] = {{"XTS_AES", true}};

}  // namespace

// What QUARN's key blocks can be used for, in the order of the help lists.
const KeyPurposeTable KEY_PURPOSES({OWN_FIRST, HMAC_PURPOSES, SECURE_BOOT_DIGESTS, OWN_LAST},
                                   {
                                       .full_stop = true,
                                       .refused_on_key_purpose_5 = REFUSED_ON_KEY_PURPOSE_5,
                                   });

// How burn-key and burn-key-digest treat them.
const KeyCommandsTraits KEY_COMMANDS = {
    .purposes = &KEY_PURPOSES,
    .digest_help = KeyCommandsTraits{}.burn_key_help,
    .digest_short_help = "",
    .reversal_note_names_aes_xts = true,
};

namespace {

constexpr std::string_view CLASS_TYPES[] = {"mac",    "keypurpose", "t_sensor",
                                            "adc_tp", "wafer",      "psram_cap"};
constexpr FieldPart PSRAM_CAPACITY[] = {
    {"PSRAM_CAP_3", 2, 1},
    {"PSRAM_CAP", 0, 2},
};

}  // namespace

// How QUARN's eFuse fields differ: the class types its factory knows, its MAC form and the values
// it keeps in several fields.
constexpr FieldTraits FIELD_TRAITS = [] {
    FieldTraits t = split_wafer_minor_traits("QUARN");
    t.class_types = CLASS_TYPES;
    t.mac.refusal = "Writing Factory MAC address is not supported.";
    t.psram_cap.parts = PSRAM_CAPACITY;
    t.psram_cap.refusal = "Burning {name} is not supported";
    t.key_purposes = &KEY_PURPOSES;
    return t;
}();

std::string incompatible_for_burn(ControllerHost& host) {
    const FieldBurnState jtag = host.field_burn_state("DIS_USB_JTAG");
    const FieldBurnState serial = host.field_burn_state("DIS_USB_SERIAL_JTAG");
    const bool incompatible = (jtag.burned && serial.pending) || (jtag.pending && serial.burned) ||
                              (jtag.pending && serial.pending);
    if (!incompatible) return "";
    return "DIS_USB_JTAG and DIS_USB_SERIAL_JTAG cannot be set together due to a bug in the ROM "
           "bootloader!";
}

// How QUARN's eFuse controller differs from the other Reed-Solomon controllers.
const ControllerTraits CONTROLLER_TRAITS = {
    .accepted_xtal_mhz = ONLY_40_MHZ,
    .xtal_message = ONLY_40_MHZ_MESSAGE,
    .timing = TimingSetup::common,
};

// How the eFuse set of QUARN differs from the other Reed-Solomon chips.
const EfuseSetTraits EFUSE_SET_TRAITS = {
    .calibration_threshold = 100,
    .incompatible_for_burn = incompatible_for_burn,
    .summary_closing_text = vdd_spi_summary_text,
};

namespace {

std::vector<AdcReportLine> adc_lines() {
    std::vector<AdcReportLine> lines = ocode_report_start(17);
    add_attenuation_lines(lines, "ADC1", 3, 3, 17);
    lines.push_back(heading_line("ADC2:"));
    add_attenuation_lines(lines, "ADC2", 3, 2, 17);
    return lines;
}

}  // namespace

// QUARN's forms of set-flash-voltage, adc-info and the custom MAC commands.
const ChipCommandsTraits CHIP_COMMANDS{
    .flash_voltage = &VDD_SPI_FLASH_VOLTAGE,
    .adc_report = {.form = AdcReportForm::fixed_lines,
                   .min_block_version = 100,
                   .empty_line_first = true,
                   .lines = adc_lines},
};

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
