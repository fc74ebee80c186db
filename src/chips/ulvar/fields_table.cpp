/*
 * Builds ULVAR's field traits at compile time from the shared new-MAC profile plus its key-purpose
 * table.
 */
#include "chips/ulvar/fields_table.h"

#include "chips/ulvar/key_purposes.h"
#include "efuse/fields/field_traits_profiles.h"

namespace orvex::ulvar {

constexpr FieldTraits FIELD_TRAITS = [] {
    FieldTraits t = new_mac_traits("ULVAR", MacBlankRule::always);
    t.key_purposes = &KEY_PURPOSES;
    return t;
}();

}  // namespace orvex::ulvar
