#pragma once

#include <optional>
#include <string>

#include "efuse/model/efuse_value.h"

namespace orvex {

class EfuseFieldBase;
class KovaEfusesBase;

// The number a field's value name stands for, as decimal text ("2" for "2 s" of a field whose
// definition names its values), or nothing when the text is a number or the field names no
// values. A name the field does not have, or that stands for more than one value, is a FatalError
// naming the field's value names.
std::optional<std::string> number_for_value_name(const EfuseFieldBase& field,
                                                 const std::string& text);

// Turns the value text given for a field on the command line into the value the field accepts:
// an integer (BigInt) for bool, int and uint fields, bytes in address order for bytes fields.
class CheckArgValue {
  public:
    CheckArgValue(KovaEfusesBase& efuses, std::string name);

    // `text` is absent when only the field name was given.
    EfuseValue operator()(const std::optional<std::string>& text) const;

  private:
    KovaEfusesBase* efuses_;
    std::string name_;
};

}  // namespace orvex
