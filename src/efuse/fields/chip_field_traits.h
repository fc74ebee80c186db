#pragma once

#include <string_view>

#include "efuse/fields/field_traits.h"

namespace orvex {

// The field traits of the chip with this key ("sorvin"); FatalError for an unknown key.
const FieldTraits& field_traits(std::string_view chip_key);

}  // namespace orvex
