#include "chips/bramik.h"

#include <string>

#include "efuse/chip_parts.h"
#include "efuse/controller/controller_traits.h"
#include "efuse/definitions/common_field_rules.h"
#include "efuse/definitions/required_fields.h"
#include "efuse/fields/field_traits.h"
#include "efuse/fields/field_traits_profiles.h"
#include "efuse/key_purpose_chip.h"
#include "efuse/keys/five_bit_key_purposes.h"
#include "efuse/keys/key_commands_traits.h"
#include "efuse/keys/key_purpose_table.h"

namespace orvex::bramik {

namespace {

constexpr KeyPurposeRow OWN_FIRST[] = {named_purpose("XTS_AES_128_KEY")};
constexpr KeyPurposeRow OWN_LAST[] = {named_purpose("KM_INIT_KEY")};

// KEY_PURPOSE_5 cannot hold an AES-XTS key (a hardware bug).
constexpr PurposeMatch REFUSED_ON_KEY_PURPOSE_5[] = {{"XTS_AES", true}};

}  // namespace

// What BRAMIK's key blocks can be used for, in the order of the help lists (then its custom
// purposes).
const KeyPurposeTable KEY_PURPOSES = five_bit_key_purposes(
    OWN_FIRST, OWN_LAST, {.refused_on_key_purpose_5 = REFUSED_ON_KEY_PURPOSE_5});

// How burn-key and burn-key-digest treat them.
const KeyCommandsTraits KEY_COMMANDS = {
    .purposes = &KEY_PURPOSES,
};

// How BRAMIK's eFuse fields differ: the class types its factory knows, its MAC form and the values
// it keeps in several fields.
constexpr FieldTraits FIELD_TRAITS = new_mac_traits("BRAMIK", MacBlankRule::always, &KEY_PURPOSES);

// How BRAMIK's eFuse controller differs from the other Reed-Solomon controllers.
const ControllerTraits CONTROLLER_TRAITS = {
    .accepted_xtal_mhz = ONLY_32_MHZ,
    .xtal_message = ONLY_32_MHZ_MESSAGE,
    .timing = TimingSetup::none,
};

// How the eFuse set of BRAMIK differs from the other Reed-Solomon chips.
const EfuseSetTraits EFUSE_SET_TRAITS = {
    // Calibration fields only with skip_connect or when one of them is looked up.
    .calibration_threshold = std::nullopt,
};

namespace {

// The fields the program looks up by name in the definition file.
std::vector<RequiredField> required_fields(bool /*revised*/) {
    RequiredFields f;
    add_protection_and_mac(f);
    add_rs_identity(f, WaferVersionParts::whole, /*mac_ext=*/true);
    add_rs_postponed(f);
    add_key_purpose_blocks(f, 6, 5);
    return f.take();
}

}  // namespace

const ChipDescription& description() {
    static const KeyPurposeChip chip({
        .key = "bramik",
        .name = "BRAMIK",
        .base = 0x600B1800,
        .offsets = &SHIFTED_RS_OFFSETS,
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

}  // namespace orvex::bramik
