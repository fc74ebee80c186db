/*
 * Fills ROSTIK's field traits from the plain defaults at compile time, with the older Reed-Solomon
 * MAC form and its refusal text.
 */
#include "chips/rostik/fields_table.h"

#include "efuse/fields/field_traits_profiles.h"

namespace orvex::rostik {

constexpr FieldTraits FIELD_TRAITS = [] {
    FieldTraits t;
    t.chip = "ROSTIK";
    t.class_types = RS_CLASS_TYPES;
    t.mac.form = MacForm::old_rs;
    t.mac.refusal = "Writing Factory MAC address is not supported.";
    return t;
}();

}  // namespace orvex::rostik
