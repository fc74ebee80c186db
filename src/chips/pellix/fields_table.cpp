/*
 * Starts from the shared split-minor wafer profile at compile time and overrides only the MAC
 * error punctuation and key purposes.
 */
#include "chips/pellix/fields_table.h"

#include "chips/pellix/key_purposes.h"
#include "efuse/fields/field_traits_profiles.h"

namespace orvex::pellix {

constexpr FieldTraits FIELD_TRAITS = [] {
    FieldTraits t = split_wafer_minor_traits("PELLIX");
    t.mac.error_text_full_stop = true;
    t.key_purposes = &KEY_PURPOSES;
    return t;
}();

}  // namespace orvex::pellix
