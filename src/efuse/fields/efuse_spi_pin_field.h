#pragma once

#include "efuse/fields/efuse_field.h"

namespace orvex {

// An SPI flash pin number of the classic chip: GPIO 32 and 33 are stored as 30 and 31.
class EfuseSpiPinField : public EfuseField {
  public:
    using EfuseField::EfuseField;
    EfuseValue check_format(const EfuseValue& new_value) override;
    EfuseValue get(bool from_read = true) override;
};

}  // namespace orvex
