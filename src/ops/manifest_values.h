#pragma once

#include <string>

namespace orvex {

class EfuseFieldBase;

// The field's value as a manifest writes it, in a form burn-efuse takes: the name of the value
// where the definition names it (and the name is not shared), the shown integer otherwise, 1 or 0
// for a bit, and "0x" with the bytes most significant first for a byte field.
std::string manifest_value(EfuseFieldBase& field);

// A value text of a manifest as the field's value checker takes it: a name the field's
// definition gives a value becomes that value, a number stays as it is; any other text is refused
// as burn-efuse refuses it (with the field's value names and the closest one).
std::string named_value(const EfuseFieldBase& field, const std::string& text);

}  // namespace orvex
