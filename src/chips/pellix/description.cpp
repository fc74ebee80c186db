#include "chips/pellix/description.h"

#include <string>

#include "chips/pellix/chip_commands.h"
#include "chips/pellix/controller_traits.h"
#include "chips/pellix/efuse_set_table.h"
#include "chips/pellix/fields_table.h"
#include "chips/pellix/key_purposes.h"
#include "efuse/definitions/common_field_rules.h"
#include "efuse/definitions/required_fields.h"
#include "efuse/key_purpose_chip.h"

namespace orvex::pellix {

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
