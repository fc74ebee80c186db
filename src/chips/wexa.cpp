#include "chips/wexa.h"

#include <string>
#include <vector>

#include "efuse/chip_commands/chip_commands_traits.h"
#include "efuse/chip_parts.h"
#include "efuse/controller/controller_traits.h"
#include "efuse/definitions/required_fields.h"
#include "efuse/fields/field_traits.h"
#include "efuse/fields/field_traits_profiles.h"
#include "efuse/key_purpose_chip.h"
#include "efuse/keys/key_commands_traits.h"
#include "efuse/keys/key_purpose_table.h"

namespace orvex::wexa {

namespace {

constexpr KeyPurposeRow OWN_FIRST[] = {
    named_purpose("USER"), named_purpose("ECDSA_KEY"), named_purpose("XTS_AES_256_KEY_1"),
    named_purpose("XTS_AES_256_KEY_2"), named_purpose("XTS_AES_128_KEY")};
constexpr KeyPurposeRow OWN_LAST[] = {named_purpose("KM_INIT_KEY"),
                                      named_purpose("XTS_AES_256_KEY")};

}  // namespace

// What WEXA's key blocks can be used for, in the order of the help lists.
const KeyPurposeTable KEY_PURPOSES({OWN_FIRST, HMAC_PURPOSES, SECURE_BOOT_DIGESTS, OWN_LAST}, {});

// How burn-key and burn-key-digest treat them.
const KeyCommandsTraits KEY_COMMANDS = {
    .purposes = &KEY_PURPOSES,
};

namespace {

// No temperature sensor or ADC calibration fields.
constexpr std::string_view CLASS_TYPES[] = {"mac", "keypurpose"};

}  // namespace

// How WEXA's eFuse fields differ: the class types its factory knows, its MAC form and the values
// it keeps in several fields.
constexpr FieldTraits FIELD_TRAITS = [] {
    FieldTraits t = new_mac_traits("WEXA", MacBlankRule::always);
    t.class_types = CLASS_TYPES;
    t.key_purposes = &KEY_PURPOSES;
    return t;
}();

std::vector<std::string> postponed_block0_fields() {
    return {"WR_DIS", "RD_DIS", "ENABLE_SECURITY_DOWNLOAD", "DIS_DOWNLOAD_MODE", "SECURE_BOOT_EN"};
}

// The controller is used with the timing it comes up with: the crystal is not checked.

// How WEXA's eFuse controller differs from the other Reed-Solomon controllers.
const ControllerTraits CONTROLLER_TRAITS = {
    .timing = TimingSetup::none,
    .timeout_message = "Timed out waiting for Efuse controller command to complete",
    .error_line_period = false,
    .recovery = &orvex::RECOVERY_MESSAGES_NO_PERIOD,
};

// How the eFuse set of WEXA differs from the other Reed-Solomon chips.
const EfuseSetTraits EFUSE_SET_TRAITS = {
    .calibration_threshold = 1,
    .postponed_block0_fields = postponed_block0_fields,
};

namespace {

// The command is offered, but the chip's flash supply cannot be set by eFuses.
const FlashVoltageTraits FLASH_VOLTAGE{
    .refuses_every_request = true,
    .help = "Permanently set the internal flash voltage regulator to either 1.8V, 3.3V or OFF.",
    .short_help = "Set internal flash voltage regulator.",
};

}  // namespace

// WEXA's forms of set-flash-voltage, adc-info and the custom MAC commands.
const ChipCommandsTraits CHIP_COMMANDS{
    .flash_voltage = &FLASH_VOLTAGE,
    .adc_report = {.form = AdcReportForm::calibration_listing, .min_block_version = 1},
};

namespace {

// The usual layout, with the Reed-Solomon error words and the date register elsewhere.
constexpr RsRegisterOffsets RS_OFFSETS = [] {
    RsRegisterOffsets o = STANDARD_RS_OFFSETS;
    o.rs_err0 = 0x190;
    o.rs_err1 = 0x194;
    o.date = 0x198;
    return o;
}();

// The fields the program looks up by name in the definition file.
std::vector<RequiredField> required_fields(bool /*revised*/) {
    RequiredFields f;
    add_protection_and_mac(f);
    add_rs_identity(f, WaferVersionParts::whole, /*mac_ext=*/false);
    add_rs_postponed(f, /*spi_boot_crypt_cnt=*/false);
    add_key_purpose_blocks(f, 6, 4);
    return f.take();
}

}  // namespace

const ChipDescription& description() {
    static const KeyPurposeChip chip({
        .key = "wexa",
        .name = "WEXA",
        .base = 0xC4008000,
        .offsets = &RS_OFFSETS,
        .field_traits = FIELD_TRAITS,
        .controller = CONTROLLER_TRAITS,
        .efuse_set = EFUSE_SET_TRAITS,
        .identity_fields = {.flash_crypt_count = "FLASH_CRYPT_CNT"},
        .required_fields = required_fields,
        .key_commands = KEY_COMMANDS,
        .chip_commands = &CHIP_COMMANDS,
    });
    return chip.description();
}

}  // namespace orvex::wexa
