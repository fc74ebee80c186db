#pragma once

#include "efuse/fields/field_traits.h"

namespace orvex::quarn {

// How QUARN's eFuse fields differ: the class types its factory knows, its MAC form and the values
// it keeps in several fields.
extern const FieldTraits FIELD_TRAITS;

}  // namespace orvex::quarn
