#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "efuse/model/efuse_value.h"

namespace orvex {

class EfuseFieldBase;
class KovaEfusesBase;

// Which of a field's value names a message offers: every name that states one value (a manifest
// states a field's value, 0 included), or only those whose value a burn can give.
enum class ValueNames { stated, burnable };

// The N of the field's type (uint:N, int:N, bytes:N), 1 for bool, else its bit length.
std::size_t value_width(const EfuseFieldBase& field);

// The field's value names that stand for exactly one value, in the order of their values. A burn
// never gives 0 (a blank field holds it already) nor a value wider than the field, so with
// `burnable` the names of such values are left out.
std::vector<std::string> value_names(const EfuseFieldBase& field, ValueNames which);

// The number a field's value name stands for, as decimal text ("2" for "2 s" of a field whose
// definition names its values), or nothing when the text is a number or the field names no
// values. A name the field does not have, or that stands for more than one value, is a FatalError
// offering the field's value names of the kind `offered`.
std::optional<std::string> number_for_value_name(const EfuseFieldBase& field,
                                                 const std::string& text,
                                                 ValueNames offered = ValueNames::stated);

// Turns the value text given for a field on the command line into the value the field accepts:
// an integer (BigInt) for bool, int and uint fields, bytes in address order for bytes fields.
// The command line's rules for a new value of the field (`name` as it was given), on a value the
// field has formatted already: a bool takes 1 only, an integer is not 0, bytes fill the field.
// The value the field accepts; a FatalError otherwise.
EfuseValue checked_new_value(EfuseFieldBase& field, const std::string& name,
                             const EfuseValue& formatted);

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
