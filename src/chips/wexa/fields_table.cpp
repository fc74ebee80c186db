#include "chips/wexa/fields_table.h"

#include "chips/wexa/key_purposes.h"
#include "efuse/fields/field_traits_profiles.h"

namespace orvex::wexa {
namespace {

// No temperature sensor or ADC calibration fields.
constexpr std::string_view CLASS_TYPES[] = {"mac", "keypurpose"};

}  // namespace

constexpr FieldTraits FIELD_TRAITS = [] {
    FieldTraits t = new_mac_traits("WEXA", MacBlankRule::always);
    t.class_types = CLASS_TYPES;
    t.key_purposes = &KEY_PURPOSES;
    return t;
}();

}  // namespace orvex::wexa
