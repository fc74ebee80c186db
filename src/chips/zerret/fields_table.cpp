#include "chips/zerret/fields_table.h"

#include "efuse/fields/field_traits_profiles.h"

namespace orvex::zerret {

constexpr FieldTraits FIELD_TRAITS = new_mac_traits("ZERRET", MacBlankRule::calculated_only);

}  // namespace orvex::zerret
