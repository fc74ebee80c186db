#include "chips/vesko/fields_table.h"

#include "efuse/fields/field_traits_profiles.h"

namespace orvex::vesko {

constexpr FieldTraits FIELD_TRAITS = new_mac_traits("VESKO", MacBlankRule::always);

}  // namespace orvex::vesko
