#include "chips/pellix.h"

#include <string>
#include <vector>

#include "efuse/chip_commands/adc_report_lines.h"
#include "efuse/chip_commands/chip_commands_traits.h"
#include "efuse/chip_commands/vdd_spi_flash_voltage.h"
#include "efuse/chip_parts.h"
#include "efuse/controller/controller_traits.h"
#include "efuse/definitions/common_field_rules.h"
#include "efuse/definitions/required_fields.h"
#include "efuse/fields/field_traits.h"
#include "efuse/fields/field_traits_profiles.h"
#include "efuse/key_purpose_chip.h"
#include "efuse/keys/key_commands_traits.h"
#include "efuse/keys/key_purpose_table.h"
#include "efuse/sets/flash_voltage_text.h"

namespace orvex::pellix {

namespace {

constexpr KeyPurposeRow OWN_FIRST[] = {
    named_purpose("USER"), named_purpose("RESERVED"), named_purpose("XTS_AES_256_KEY_1"),
    named_purpose("XTS_AES_256_KEY_2"), named_purpose("XTS_AES_128_KEY")};
constexpr KeyPurposeRow OWN_LAST[] = {named_purpose("XTS_AES_256_KEY")};

}  // namespace

// What PELLIX's key blocks can be used for, in the order of the help lists.
const KeyPurposeTable KEY_PURPOSES({OWN_FIRST, HMAC_PURPOSES, SECURE_BOOT_DIGESTS, OWN_LAST}, {});

// How burn-key and burn-key-digest treat them.
const KeyCommandsTraits KEY_COMMANDS = {
    .purposes = &KEY_PURPOSES,
    .digest_help = KeyCommandsTraits{}.burn_key_help,
    .digest_short_help = "",
    .reversal_note_names_aes_xts = true,
};

// How PELLIX's eFuse fields differ: the class types its factory knows, its MAC form and the values
// it keeps in several fields.
constexpr FieldTraits FIELD_TRAITS = [] {
    FieldTraits t = split_wafer_minor_traits("PELLIX");
    t.mac.error_text_full_stop = true;
    t.key_purposes = &KEY_PURPOSES;
    return t;
}();

// The crystals the controller supports are the rows of its timing tables.

// How PELLIX's eFuse controller differs from the other Reed-Solomon controllers.
const ControllerTraits CONTROLLER_TRAITS = {
    .xtal_message = "The eFuse supports only xtal=80M, 40M and 20M (xtal was {f}).",
    .timing = TimingSetup::per_crystal_tables,
};

// How the eFuse set of PELLIX differs from the other Reed-Solomon chips.
const EfuseSetTraits EFUSE_SET_TRAITS = {
    .calibration_threshold = 1,
    .summary_closing_text = vdd_spi_summary_text,
};

namespace {

std::vector<AdcReportLine> adc_lines() {
    std::vector<AdcReportLine> lines{temperature_line(),
                                     {padded_label("TADC_CALIB", 20), "ADC_CALIB", true, "C"}};
    for (const char* level : {"H", "L"}) {
        for (const char* adc : {"1", "2"}) {
            add_numbered_lines(lines, "", std::string("RTCCALIB_V1IDX_A") + adc, 0, 3, level, 20);
        }
    }
    return lines;
}

}  // namespace

// PELLIX's forms of set-flash-voltage, adc-info and the custom MAC commands.
const ChipCommandsTraits CHIP_COMMANDS{
    .flash_voltage = &VDD_SPI_FLASH_VOLTAGE,
    .adc_report = {.form = AdcReportForm::fixed_lines, .min_block_version = 1, .lines = adc_lines},
};

namespace {

// The usual layout, with the Reed-Solomon error words elsewhere and three write timing registers.
constexpr RsRegisterOffsets RS_OFFSETS = [] {
    RsRegisterOffsets o = STANDARD_RS_OFFSETS;
    o.rs_err0 = 0x194;
    o.rs_err1 = 0x198;
    o.wr_tim_conf0 = 0x1F0;
    o.wr_tim_conf1 = 0x1F4;
    o.wr_tim_conf2 = 0x1F8;
    return o;
}();

void adjust_registers(EfuseDefineRegisters& r) {
    // No DAC_NUM field; programming and reading timing fields of its own, set from the tables.
    r.EFUSE_DAC_NUM_S.reset();
    r.EFUSE_DAC_NUM_M.reset();
    r.EFUSE_TPGM_INACTIVE_S = 8;
    r.EFUSE_TPGM_INACTIVE_M = 0xFF << 8;
    r.EFUSE_TPGM_S = 16;
    r.EFUSE_TPGM_M = 0xFFFFu << 16;
    r.EFUSE_THP_A_S = 0;
    r.EFUSE_THP_A_M = 0xFF;
    r.EFUSE_TSUP_A_S = 0;
    r.EFUSE_TSUP_A_M = 0xFF;
    r.EFUSE_TSUR_A_S = 16;
    r.EFUSE_TSUR_A_M = 0xFF << 16;
    r.EFUSE_TRD_S = 8;
    r.EFUSE_TRD_M = 0xFF << 8;
    r.EFUSE_THR_A_S = 0;
    r.EFUSE_THR_A_M = 0xFF;

    // By crystal frequency in MHz: (TSUP_A, TPGM, THP_A, TPGM_INACTIVE),
    // (DAC_CLK_DIV, PWR_ON_NUM, PWR_OFF_NUM) and (TSUR_A, TRD, THR_A).
    r.EFUSE_PROGRAMMING_TIMING_PARAMETERS = {
        {80, {2, 800, 2, 4}},
        {40, {1, 400, 1, 2}},
        {20, {1, 200, 1, 1}},
    };
    r.VDDQ_TIMING_PARAMETERS = {
        {80, {160, 0xA200, 256}},
        {40, {80, 0x5100, 128}},
        {20, {40, 0x2880, 64}},
    };
    r.EFUSE_READING_PARAMETERS = {
        {80, {2, 4, 2}},
        {40, {1, 2, 1}},
        {20, {1, 1, 1}},
    };
}

// The fields the program looks up by name in the definition file.
std::vector<RequiredField> required_fields(bool /*revised*/) {
    RequiredFields f;
    add_protection_and_mac(f);
    add_rs_identity(f, WaferVersionParts::split_minor, /*mac_ext=*/false);
    add_rs_postponed(f);
    add_key_purpose_blocks(f, 6, 4);
    add_vdd_spi(f);
    f.add("TEMP_CALIB");
    f.add("ADC_CALIB");
    for (const char* level : {"H", "L"})
        for (const char* adc : {"1", "2"})
            f.add_range(std::string("RTCCALIB_V1IDX_A") + adc, 0, 3, level);
    return f.take();
}

}  // namespace

const ChipDescription& description() {
    static const KeyPurposeChip chip({
        .key = "pellix",
        .name = "PELLIX",
        .base = 0x3F41A000,
        .offsets = &RS_OFFSETS,
        .adjust_registers = adjust_registers,
        .calc =
            {
                calc_wafer_version_minor(),
            },
        .field_traits = FIELD_TRAITS,
        .controller = CONTROLLER_TRAITS,
        .efuse_set = EFUSE_SET_TRAITS,
        .virtual_chip = {.major_version = 1},
        .required_fields = required_fields,
        .key_commands = KEY_COMMANDS,
        .chip_commands = &CHIP_COMMANDS,
    });
    return chip.description();
}

}  // namespace orvex::pellix
