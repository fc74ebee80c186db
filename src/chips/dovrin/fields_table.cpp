#include "chips/dovrin/fields_table.h"

#include "efuse/fields/field_traits_profiles.h"

namespace orvex::dovrin {

constexpr FieldTraits FIELD_TRAITS = new_mac_traits("DOVRIN", MacBlankRule::always);

}  // namespace orvex::dovrin
