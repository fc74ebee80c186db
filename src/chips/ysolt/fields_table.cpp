/*
 * Builds YSOLT's field traits from the shared new_mac_traits profile and links them to its
 * key-purpose table.
 */
#include "chips/ysolt/fields_table.h"

#include "chips/ysolt/key_purposes.h"
#include "efuse/fields/field_traits_profiles.h"

namespace orvex::ysolt {

constexpr FieldTraits FIELD_TRAITS = [] {
    FieldTraits t = new_mac_traits("YSOLT", MacBlankRule::calculated_only);
    t.key_purposes = &KEY_PURPOSES;
    return t;
}();

}  // namespace orvex::ysolt
