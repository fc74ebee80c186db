#include "chips/zerret.h"

#include <string>

#include "efuse/chip_parts.h"
#include "efuse/controller/controller_traits.h"
#include "efuse/definitions/common_field_rules.h"
#include "efuse/definitions/required_fields.h"
#include "efuse/fields/field_traits.h"
#include "efuse/fields/field_traits_profiles.h"
#include "efuse/key_purpose_chip.h"
#include "efuse/keys/key_commands_traits.h"
#include "efuse/keys/key_purpose_table.h"

namespace orvex::zerret {

namespace {

constexpr KeyPurposeRow OWN[] = {named_purpose("USER"), named_purpose("ECDSA_KEY"),
                                 named_purpose("RESERVED", 2), named_purpose("XTS_AES_128_KEY")};

}  // namespace

// What ZERRET's key blocks can be used for, in the order of the help lists.
const KeyPurposeTable KEY_PURPOSES({OWN, HMAC_PURPOSES, SECURE_BOOT_DIGESTS}, {});

// How burn-key and burn-key-digest treat them.
const KeyCommandsTraits KEY_COMMANDS = {
    .purposes = &KEY_PURPOSES,
    .hardware_k = HardwareK::always,
};

// How ZERRET's eFuse fields differ: the class types its factory knows, its MAC form and the values
// it keeps in several fields.
constexpr FieldTraits FIELD_TRAITS =
    new_mac_traits("ZERRET", MacBlankRule::calculated_only, &KEY_PURPOSES);

// How ZERRET's eFuse controller differs from the other Reed-Solomon controllers.
const ControllerTraits CONTROLLER_TRAITS = {
    .accepted_xtal_mhz = ONLY_32_MHZ,
    .xtal_message = ONLY_32_MHZ_MESSAGE,
    .timing = TimingSetup::none,
};

// How the eFuse set of ZERRET differs from the other Reed-Solomon chips.
const EfuseSetTraits EFUSE_SET_TRAITS = {
    .calibration_threshold = 2,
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
    return f.take();
}

}  // namespace

const ChipDescription& description() {
    static const KeyPurposeChip chip({
        .key = "zerret",
        .name = "ZERRET",
        .base = 0x600B4000,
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
    });
    return chip.description();
}

}  // namespace orvex::zerret
