#include "chips/ysolt/fields_table.h"

#include "efuse/fields/field_traits_profiles.h"

namespace orvex::ysolt {

constexpr FieldTraits FIELD_TRAITS = new_mac_traits("YSOLT", MacBlankRule::calculated_only);

}  // namespace orvex::ysolt
