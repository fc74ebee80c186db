#include "chips/dovrin.h"

#include <string>

#include "efuse/chip_parts.h"
#include "efuse/controller/controller_traits.h"
#include "efuse/definitions/required_fields.h"
#include "efuse/fields/field_traits.h"
#include "efuse/fields/field_traits_profiles.h"
#include "efuse/key_purpose_chip.h"
#include "efuse/keys/key_commands_traits.h"
#include "efuse/keys/key_purpose_table.h"

namespace orvex::dovrin {

namespace {

constexpr KeyPurposeRow OWN_FIRST[] = {named_purpose("USER"), named_purpose("ECDSA_KEY"),
                                       named_purpose("XTS_AES_128_KEY")};
constexpr KeyPurposeRow OWN_LAST[] = {named_purpose("KM_INIT_KEY")};

}  // namespace

// What DOVRIN's key blocks can be used for, in the order of the help lists.
const KeyPurposeTable KEY_PURPOSES({OWN_FIRST, HMAC_PURPOSES, SECURE_BOOT_DIGESTS, OWN_LAST}, {});

// How burn-key and burn-key-digest treat them.
const KeyCommandsTraits KEY_COMMANDS = {
    .purposes = &KEY_PURPOSES,
};

// How DOVRIN's eFuse fields differ: the class types its factory knows, its MAC form and the values
// it keeps in several fields.
constexpr FieldTraits FIELD_TRAITS = new_mac_traits("DOVRIN", MacBlankRule::always, &KEY_PURPOSES);

// How DOVRIN's eFuse controller differs from the other Reed-Solomon controllers.
const ControllerTraits CONTROLLER_TRAITS = {
    .accepted_xtal_mhz = ONLY_32_MHZ,
    .xtal_message = ONLY_32_MHZ_MESSAGE,
    .timing = TimingSetup::none,
};

// How the eFuse set of DOVRIN differs from the other Reed-Solomon chips.
const EfuseSetTraits EFUSE_SET_TRAITS = {
    // Calibration fields only with skip_connect or when one of them is looked up.
    .calibration_threshold = std::nullopt,
};

namespace {

const RsRegisterOffsets RS_OFFSETS = {
    .clk = 0x1C8,
    .conf = 0x1CC,
    .status = 0x1D4,
    .cmd = 0x1D8,
    .repeat_err0 = 0x168,
    .repeat_err_count = 8,
    .rs_err0 = 0x188,
    .rs_err1 = 0x18C,
    .dac_conf = 0x1EC,
    .rd_tim_conf = 0x1F0,
    .wr_tim_conf0 = std::nullopt,
    .wr_tim_conf1 = 0x1F4,
    .wr_tim_conf2 = 0x1F8,
    .date = 0x190,
};

void adjust_registers(EfuseDefineRegisters& r) {
    // The last block reports in the second group of RS_ERR1, not the first.
    r.BLOCK_ERRORS.back().err_num_shift = 4;
    r.BLOCK_ERRORS.back().fail_bit = 7;
}

// The fields the program looks up by name in the definition file.
std::vector<RequiredField> required_fields(bool /*revised*/) {
    RequiredFields f;
    add_protection_and_mac(f);
    add_rs_identity(f, WaferVersionParts::whole, /*mac_ext=*/false);
    add_rs_postponed(f);
    add_key_purpose_blocks(f, 5, 4);
    return f.take();
}

}  // namespace

const ChipDescription& description() {
    static const KeyPurposeChip chip({
        .key = "dovrin",
        .name = "DOVRIN",
        .base = 0x20715000,
        .offsets = &RS_OFFSETS,
        .adjust_registers = adjust_registers,
        .block0_words = 9,
        .key_blocks = 5,
        .field_traits = FIELD_TRAITS,
        .controller = CONTROLLER_TRAITS,
        .efuse_set = EFUSE_SET_TRAITS,
        // Burning accepts only a 32 MHz crystal on this chip.
        .virtual_chip = {.crystal_mhz = 32},
        .required_fields = required_fields,
        .key_commands = KEY_COMMANDS,
    });
    return chip.description();
}

}  // namespace orvex::dovrin
