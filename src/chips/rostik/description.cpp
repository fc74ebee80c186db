/*
 * Describes ROSTIK to the rest of the program: its registers, its four blocks, how its field
 * records are sorted, which fields must exist and when a key may be read-protected. The first call
 * to description() builds the register and block tables and combines them with the trait tables of
 * the sibling files. The sorting and protection functions are only stored there as callbacks. Both
 * depend on the same three names, BLOCK_KEY0 and its LOW_128 and HI_128 halves, which sort_fields
 * creates and check_read_protection compares against.
 */
#include "chips/rostik/description.h"

#include <string>

#include "chips/rostik/chip_commands.h"
#include "chips/rostik/controller_traits.h"
#include "chips/rostik/efuse_set_table.h"
#include "chips/rostik/fields_table.h"
#include "chips/rostik/key_purposes.h"
#include "core/fatal_error.h"
#include "efuse/definitions/definition_error.h"
#include "efuse/definitions/required_fields.h"
#include "efuse/model/efuse_field_base.h"
#include "efuse/model/kova_efuses_base.h"
#include "efuse/registers/reed_solomon_registers.h"

namespace orvex::rostik {

namespace {

// Registers and blocks both take their addresses from this base, so they cannot drift apart.
constexpr std::uint32_t BASE = 0x60008800;

EfuseDefineRegisters make_registers() {
    // Offsets from BASE; nullopt stands for a register this controller lacks.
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
    // The reset must follow the copy, or the address would be lost and both names left empty.
    r.EFUSE_RD_REPEAT_ERR0_REG.reset();
    r.EFUSE_RD_RS_ERR_REG = r.EFUSE_RD_RS_ERR0_REG;
    r.EFUSE_RD_RS_ERR0_REG.reset();
    // Unlike the error registers, the check word keeps its old name as well, so both names give
    // the same address.
    r.EFUSE_PGM_CHECK_VALUE0_REG = r.EFUSE_CHECK_VALUE0_REG;

    r.EFUSE_TPGM_INACTIVE_S = 8;
    r.EFUSE_TPGM_INACTIVE_M = 0xFF << 8;
    return r;
}

// The read addresses follow from the block lengths in 32-bit words: 2 words take BLOCK0 from 0x02C
// to 0x034, 3 take BLOCK1 to 0x040, 8 take BLOCK2 to 0x060, and the key block's 8 end at 0x080,
// where the error registers begin. All four share BASE as their write address.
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

// Copies the whole key record, so whatever is not overridden here, such as the block it belongs
// to, stays as in the full key.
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

// Moves each record into one of three lists, leaving the input vector with moved-from elements.
// The key block alone yields three entries, since its halves are not in the definition file.
void sort_fields(EfuseDefineFields& fields, std::vector<Field>&& records) {
    for (Field& f : records) {
        if (f.name == "BLOCK_KEY0") {
            const auto& rd = f.read_disable_bit;
            // Checked before bits()[0] and bits()[1] are read below, so a record with a single bit
            // ends in a clear error instead of an access past the end.
            if (!rd.is_list() || rd.bits().size() != 2)
                throw DefinitionError(
                    "BLOCK_KEY0: rd_dis must list two bits, one per 128-bit half of the block");
            Field low = key_half(f, "BLOCK_KEY0_LOW_128", f.word.value_or(0), rd.bits()[0],
                                 "BLOCK_KEY0 - lower 128-bits. 128-bit key of Flash Encryption");
            // The high half starts at word 4 because the low half fills words 0 to 3, 4 x 32 = 128
            // bits.
            Field high = key_half(f, "BLOCK_KEY0_HI_128", 4, rd.bits()[1],
                                  "BLOCK_KEY0 - higher 128-bits. 128-bits key of Secure Boot");
            // The record may be moved only now: both halves were copied from it, and rd refers
            // into it.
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
    // Only the full 256-bit key in block 3 is required, as sort_fields derives the halves from it.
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

// A field counts as set when at least one of its bits is 1, whatever its width.
bool is_set(KovaEfusesBase& efuses, const std::string& name) {
    return efuses[name].get_bitstring().any();
}

// The key block holds the flash encryption key; with a 128-bit key, or under secure boot, the
// key must stay readable.
void check_read_protection(KovaEfusesBase& efuses, const std::string& name) {
    // With XTS_KEY_LENGTH_256 set and secure boot off, every name passes. With secure boot on, the
    // whole block and the high half, which holds the digest, are refused, while BLOCK_KEY0_LOW_128
    // still passes.
    const bool whole_key = name == "BLOCK_KEY0";
    if ((whole_key && !is_set(efuses, "XTS_KEY_LENGTH_256")) ||
        (is_set(efuses, "SECURE_BOOT_EN") && (whole_key || name == "BLOCK_KEY0_HI_128"))) {
        throw FatalError(name + " must be readable, stop this operation!");
    }
}

}  // namespace

const ChipDescription& description() {
    // These statics come before the description that uses them and live as long as the program, so
    // the returned reference stays valid.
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
