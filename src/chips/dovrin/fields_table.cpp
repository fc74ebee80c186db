/*
 * Takes the shared new-MAC profile with the always blank rule and adds a pointer to DOVRIN's key
 * purposes.
 */
#include "chips/dovrin/fields_table.h"

#include "chips/dovrin/key_purposes.h"
#include "efuse/fields/field_traits_profiles.h"

namespace orvex::dovrin {

constexpr FieldTraits FIELD_TRAITS = [] {
    FieldTraits t = new_mac_traits("DOVRIN", MacBlankRule::always);
    t.key_purposes = &KEY_PURPOSES;
    return t;
}();

}  // namespace orvex::dovrin
