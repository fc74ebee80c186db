/*
 * Builds VESKO's field traits at compile time from the shared new-MAC profile plus its key-purpose
 * table.
 */
#include "chips/vesko/fields_table.h"

#include "chips/vesko/key_purposes.h"
#include "efuse/fields/field_traits_profiles.h"

namespace orvex::vesko {

constexpr FieldTraits FIELD_TRAITS = [] {
    FieldTraits t = new_mac_traits("VESKO", MacBlankRule::always);
    t.key_purposes = &KEY_PURPOSES;
    return t;
}();

}  // namespace orvex::vesko
