#include "chips/ulvar/fields_table.h"

#include "efuse/fields/field_traits_profiles.h"

namespace orvex::ulvar {

constexpr FieldTraits FIELD_TRAITS = new_mac_traits("ULVAR", MacBlankRule::always);

}  // namespace orvex::ulvar
