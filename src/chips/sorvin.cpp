#include "chips/sorvin.h"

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

namespace orvex::sorvin {

namespace {

constexpr KeyPurposeRow OWN[] = {named_purpose("USER"), named_purpose("RESERVED"),
                                 named_purpose("XTS_AES_128_KEY")};

// KEY_PURPOSE_5 cannot hold an AES-XTS key (a hardware bug).
constexpr PurposeMatch REFUSED_ON_KEY_PURPOSE_5[] = {{"XTS_AES", true}};

}  // namespace

// What SORVIN's key blocks can be used for, in the order of the help lists.
const KeyPurposeTable KEY_PURPOSES({OWN, HMAC_PURPOSES, SECURE_BOOT_DIGESTS},
                                   {
                                       .refused_on_key_purpose_5 = REFUSED_ON_KEY_PURPOSE_5,
                                   });

// How burn-key and burn-key-digest treat them.
const KeyCommandsTraits KEY_COMMANDS = {
    .purposes = &KEY_PURPOSES,
    .burn_key_help =
        "Burn the key block with the specified name. Arguments are groups of block name, key "
        "file (containing 128/256 bits of binary key data) and key purpose.",
    .burn_key_short_help = "Burn the key block with the specified name.",
    .reversal_note_names_aes_xts = true,
};

// How SORVIN's eFuse fields differ: the class types its factory knows, its MAC form and the values
// it keeps in several fields.
constexpr FieldTraits FIELD_TRAITS = [] {
    FieldTraits t = split_wafer_minor_traits("SORVIN");
    t.mac.error_text_full_stop = true;
    t.wafer.refusal = "Burning {name} is not supported.";
    t.key_purposes = &KEY_PURPOSES;
    return t;
}();

namespace {

constexpr int ACCEPTED_XTAL_MHZ[] = {40};

}  // namespace

// How SORVIN's eFuse controller differs from the other Reed-Solomon controllers.
const ControllerTraits CONTROLLER_TRAITS = {
    .accepted_xtal_mhz = ACCEPTED_XTAL_MHZ,
    .xtal_message = "The eFuse supports only xtal=40M (xtal was {f}).",
    .timing = TimingSetup::common,
    .timeout_message = "Timed out waiting for eFuse controller command to complete.",
};

// How the eFuse set of SORVIN differs from the other Reed-Solomon chips.
const EfuseSetTraits EFUSE_SET_TRAITS = {
    .calibration_threshold = 100,
};

namespace {

std::vector<AdcReportLine> adc_lines() {
    std::vector<AdcReportLine> lines = ocode_report_start(17);
    add_attenuation_lines(lines, "ADC1", 3, 3, 17);
    return lines;
}

}  // namespace

// SORVIN's forms of set-flash-voltage, adc-info and the custom MAC commands.
const ChipCommandsTraits CHIP_COMMANDS{
    .adc_report = {.form = AdcReportForm::fixed_lines,
                   .min_block_version = 100,
                   .lines = adc_lines},
};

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
