/*
 * Takes the shared new-MAC profile with the always blank rule and adds a pointer to BRAMIK's key
 * purposes.
 */
#include "chips/bramik/fields_table.h"

#include "chips/bramik/key_purposes.h"
#include "efuse/fields/field_traits_profiles.h"

namespace orvex::bramik {

constexpr FieldTraits FIELD_TRAITS = [] {
    FieldTraits t = new_mac_traits("BRAMIK", MacBlankRule::always);
    t.key_purposes = &KEY_PURPOSES;
    return t;
}();

}  // namespace orvex::bramik
