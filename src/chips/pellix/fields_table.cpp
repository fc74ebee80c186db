#include "chips/pellix/fields_table.h"

#include "efuse/fields/field_traits_profiles.h"

namespace orvex::pellix {

constexpr FieldTraits FIELD_TRAITS = [] {
    FieldTraits t = split_wafer_minor_traits("PELLIX");
    t.mac.error_text_full_stop = true;
    return t;
}();

}  // namespace orvex::pellix
