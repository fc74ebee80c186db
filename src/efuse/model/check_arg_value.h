#pragma once

#include <optional>
#include <string>

#include "efuse/model/efuse_value.h"

namespace orvex {

class KovaEfusesBase;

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
