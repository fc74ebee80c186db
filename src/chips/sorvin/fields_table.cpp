/*
 * Builds SORVIN's field traits at compile time: a shared profile is copied, then three members are
 * overridden.
 */
#include "chips/sorvin/fields_table.h"

#include "chips/sorvin/key_purposes.h"
#include "efuse/fields/field_traits_profiles.h"

namespace orvex::sorvin {

constexpr FieldTraits FIELD_TRAITS = [] {
    FieldTraits t = split_wafer_minor_traits("SORVIN");
    t.mac.error_text_full_stop = true;
    t.wafer.refusal = "Burning {name} is not supported.";
    // Storing the address reads nothing from the table, so this can stay a constant expression.
    t.key_purposes = &KEY_PURPOSES;
    return t;
}();

}  // namespace orvex::sorvin
