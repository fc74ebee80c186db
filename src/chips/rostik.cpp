#include "chips/rostik.h"

#include <string>
#include <vector>

#include "core/fatal_error.h"
#include "efuse/chip_commands/adc_report_lines.h"
#include "efuse/chip_commands/chip_commands_traits.h"
#include "efuse/chip_parts.h"
#include "efuse/controller/controller_traits.h"
#include "efuse/definitions/definition_error.h"
#include "efuse/definitions/required_fields.h"
#include "efuse/fields/field_traits.h"
#include "efuse/fields/field_traits_profiles.h"
#include "efuse/keys/key_commands_traits.h"
#include "efuse/keys/key_purpose_table.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/kova_efuses_base.h"
#include "efuse/registers/reed_solomon_registers.h"

namespace orvex::rostik {

namespace {

constexpr KeyPurposeRow NAMED[] = {
    {"USER", 0},
    {"XTS_AES_128_KEY", 1},
    {"XTS_AES_128_KEY_DERIVED_FROM_128_EFUSE_BITS", 2},
    {"SECURE_BOOT_DIGEST", 3, PurposeKind::digest},
};

constexpr HalfBlockKeys HALVES = {
    .whole_block_field = "BLOCK_KEY0",
    .whole_key_purpose = "XTS_AES_128_KEY",
    .key_length_flag = "XTS_KEY_LENGTH_256",
    .lower_purpose = "XTS_AES_128_KEY_DERIVED_FROM_128_EFUSE_BITS",
    .lower_field = "BLOCK_KEY0_LOW_128",
    .upper_purpose = "SECURE_BOOT_DIGEST",
    .upper_field = "BLOCK_KEY0_HI_128",
};

}  // namespace

// The names burn-key offers for ROSTIK's one key block; the purpose picks the whole block or one
// of its halves (no key-purpose field holds them).
const KeyPurposeTable KEY_PURPOSES({NAMED}, {});

// How burn-key and burn-key-digest treat them.
const KeyCommandsTraits KEY_COMMANDS = {
    .form = KeyBurnForm::half_block,
    .purposes = &KEY_PURPOSES,
    .burn_key_help =
        "Burn the key block with the specified name. Arguments are groups of block name, key "
        "file (containing 128/256 bits of binary key data) and key purpose.",
    .digest_help =
        "Parse an ECDSA public key and burn the digest to higher 128-bits of "
        "BLOCK_KEY0. KEYFILE is in PEM format.",
    .digest_short_help = "Parse an ECDSA public key and burn the digest.",
    .max_key_groups = 2,
    .half_block = &HALVES,
};

// How ROSTIK's eFuse fields differ: the class types its factory knows, its MAC form and the values
// it keeps in several fields.
constexpr FieldTraits FIELD_TRAITS = [] {
    FieldTraits t;
    t.chip = "ROSTIK";
    t.class_types = RS_CLASS_TYPES;
    t.mac.form = MacForm::old_rs;
    t.mac.refusal = "Writing Factory MAC address is not supported.";
    return t;
}();

namespace {

constexpr int ACCEPTED_XTAL_MHZ[] = {26, 40};
// EFUSE_TPGM_INACTIVE by crystal, written after the common timing fields.
constexpr XtalValue TPGM_INACTIVE[] = {{40, 200}, {26, 130}};

}  // namespace

// How ROSTIK's eFuse controller differs from the other Reed-Solomon controllers.
const ControllerTraits CONTROLLER_TRAITS = {
    .accepted_xtal_mhz = ACCEPTED_XTAL_MHZ,
    .xtal_message = "The eFuse supports only xtal=26M and 40M (xtal was {f})",
    .timing = TimingSetup::common,
    .tpgm_inactive = TPGM_INACTIVE,
    .error_line_period = false,
};

// How the eFuse set of ROSTIK differs from the other Reed-Solomon chips.
const EfuseSetTraits EFUSE_SET_TRAITS = {
    .calibration_threshold = 1,
};

namespace {

std::vector<AdcReportLine> adc_lines() {
    std::vector<AdcReportLine> lines = ocode_report_start(17);
    add_numbered_lines(lines, "ADC1_", "INIT_CODE_ATTEN", 0, 0, "", 17);
    add_numbered_lines(lines, "ADC1_", "INIT_CODE_ATTEN", 3, 3, "", 17);
    add_numbered_lines(lines, "ADC1_", "CAL_VOL_ATTEN", 0, 0, "", 17);
    add_numbered_lines(lines, "ADC1_", "CAL_VOL_ATTEN", 3, 3, "", 17);
    return lines;
}

}  // namespace

// ROSTIK's forms of set-flash-voltage, adc-info and the custom MAC commands.
const ChipCommandsTraits CHIP_COMMANDS{
    .adc_report = {.form = AdcReportForm::fixed_lines, .min_block_version = 1, .lines = adc_lines},
    .custom_mac = {.used_flag = "CUSTOM_MAC_USED"},
};

namespace {

constexpr std::uint32_t BASE = 0x60008800;

EfuseDefineRegisters make_registers() {
    constexpr RsRegisterOffsets offsets = {
        .clk = 0x088,
        .conf = 0x08C,
        .status = 0x090,
        .cmd = 0x094,
        .repeat_err0 = 0x080,
        .repeat_err_count = 1,
        .rs_err0 = 0x084,
        .rs_err1 = std::nullopt,
        .dac_conf = 0x108,
        .rd_tim_conf = std::nullopt,
        .wr_tim_conf0 = 0x110,
        .wr_tim_conf1 = 0x114,
        .wr_tim_conf2 = 0x118,
        .date = std::nullopt,
    };
    EfuseDefineRegisters r = make_rs_registers(BASE, offsets, 4);

    // This controller has one repeat-error and one Reed-Solomon error register, named without a
    // number, and calls its check words program check words.
    r.EFUSE_RD_REPEAT_ERR_REG = r.EFUSE_RD_REPEAT_ERR0_REG;
    r.EFUSE_RD_REPEAT_ERR0_REG.reset();
    r.EFUSE_RD_RS_ERR_REG = r.EFUSE_RD_RS_ERR0_REG;
    r.EFUSE_RD_RS_ERR0_REG.reset();
    r.EFUSE_PGM_CHECK_VALUE0_REG = r.EFUSE_CHECK_VALUE0_REG;

    r.EFUSE_TPGM_INACTIVE_S = 8;
    r.EFUSE_TPGM_INACTIVE_M = 0xFF << 8;
    return r;
}

EfuseDefineBlocks make_blocks() {
    // Each block's own name is also its alias; the halves of the key block are read-protected
    // separately (bit 0 the low 128 bits, bit 1 the high 128 bits).
    return EfuseDefineBlocks(
        {
            {"BLOCK0", {"BLOCK0"}, 0, BASE + 0x02C, BASE, std::nullopt, {}, 2, std::nullopt},
            {"BLOCK1", {"BLOCK1"}, 1, BASE + 0x034, BASE, 5, {}, 3, std::nullopt},
            {"BLOCK2", {"BLOCK2"}, 2, BASE + 0x040, BASE, 6, {}, 8, std::nullopt},
            {"BLOCK_KEY0",
             {"BLOCK3"},
             3,
             BASE + 0x060,
             BASE,
             7,
             ReadDisableBits::list({0, 1}),
             8,
             std::nullopt},
        },
        std::vector<std::string>{"BLOCK_KEY0"});
}

Field key_half(const Field& key, std::string name, int word, int rd_dis, std::string description) {
    Field half = key;
    half.name = std::move(name);
    half.word = word;
    half.type = "bytes:16";
    half.bit_len = 128;
    half.read_disable_bit = rd_dis;
    half.description = std::move(description);
    return half;
}

void sort_fields(EfuseDefineFields& fields, std::vector<Field>&& records) {
    for (Field& f : records) {
        if (f.name == "BLOCK_KEY0") {
            const auto& rd = f.read_disable_bit;
            if (!rd.is_list() || rd.bits().size() != 2)
                throw DefinitionError(
                    "BLOCK_KEY0: rd_dis must list two bits, one per 128-bit half of the block");
            Field low = key_half(f, "BLOCK_KEY0_LOW_128", f.word.value_or(0), rd.bits()[0],
                                 "BLOCK_KEY0 - lower 128-bits. 128-bit key of Flash Encryption");
            Field high = key_half(f, "BLOCK_KEY0_HI_128", 4, rd.bits()[1],
                                  "BLOCK_KEY0 - higher 128-bits. 128-bits key of Secure Boot");
            fields.KEYBLOCKS.push_back(std::move(f));
            fields.KEYBLOCKS.push_back(std::move(low));
            fields.KEYBLOCKS.push_back(std::move(high));
        } else if (f.category == "calibration") {
            fields.BLOCK2_CALIBRATION_EFUSES.push_back(std::move(f));
        } else {
            fields.EFUSES.push_back(std::move(f));
        }
    }
}

// The fields the program looks up by name in the definition file.
std::vector<RequiredField> required_fields(bool /*revised*/) {
    RequiredFields f;
    add_protection_and_mac(f);
    add_rs_identity(f, WaferVersionParts::whole, /*mac_ext=*/false);
    add_rs_postponed(f);
    f.add("BLOCK_KEY0", 256, 3);
    f.add("XTS_KEY_LENGTH_256");
    f.add("CUSTOM_MAC_USED");
    f.add("TEMP_CALIB");
    f.add("OCODE");
    for (const char* atten : {"0", "3"}) {
        f.add(std::string("ADC1_INIT_CODE_ATTEN") + atten);
        f.add(std::string("ADC1_CAL_VOL_ATTEN") + atten);
    }
    return f.take();
}

bool is_set(KovaEfusesBase& efuses, const std::string& name) {
    return efuses[name].get_bitstring().any();
}

// The key block holds the flash encryption key; with a 128-bit key, or under secure boot, the
// key must stay readable.
void check_read_protection(KovaEfusesBase& efuses, const std::string& name) {
    const bool whole_key = name == "BLOCK_KEY0";
    if ((whole_key && !is_set(efuses, "XTS_KEY_LENGTH_256")) ||
        (is_set(efuses, "SECURE_BOOT_EN") && (whole_key || name == "BLOCK_KEY0_HI_128"))) {
        throw FatalError(name + " must be readable, stop this operation!");
    }
}

}  // namespace

const ChipDescription& description() {
    static const EfuseDefineRegisters regs = make_registers();
    static const EfuseDefineBlocks blocks = make_blocks();
    static const FieldSortingRules fields{.sort = sort_fields};
    static const ChipDescription d{
        .key = "rostik",
        .name = "ROSTIK",
        .regs = regs,
        .blocks = blocks,
        .field_rules = fields,
        .field_traits = FIELD_TRAITS,
        .controller = &CONTROLLER_TRAITS,
        .efuse_set = &EFUSE_SET_TRAITS,
        .virtual_chip = {.major_version = 1},
        .required_fields = required_fields,
        .operations = {.check_read_protection = check_read_protection},
        .key_commands = &KEY_COMMANDS,
        .chip_commands = &CHIP_COMMANDS,
    };
    return d;
}

}  // namespace orvex::rostik
