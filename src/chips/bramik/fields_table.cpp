#include "chips/bramik/fields_table.h"

#include "efuse/fields/field_traits_profiles.h"

namespace orvex::bramik {

constexpr FieldTraits FIELD_TRAITS = new_mac_traits("BRAMIK", MacBlankRule::always);

}  // namespace orvex::bramik
