#pragma once

#include "efuse/fields/field_traits.h"

namespace orvex::pellix {

// How PELLIX's eFuse fields differ: the class types its factory knows, its MAC form and the values
// it keeps in several fields.
extern const FieldTraits FIELD_TRAITS;

}  // namespace orvex::pellix
