#pragma once

#include "efuse/fields/efuse_field.h"

namespace orvex {

// The classic chip's ADC reference voltage in millivolts; read only.
class EfuseVRefField : public EfuseField {
  public:
    using EfuseField::EfuseField;
    EfuseValue get(bool from_read = true) override;
    void save(const EfuseValue& new_value) override;
};

// A calibration point: offset plus delta on the classic chip, sign and magnitude in steps of 4 on
// the others (LDO and bias trims use the same storage).
class EfuseAdcPointCalibration : public EfuseField {
  public:
    EfuseAdcPointCalibration(KovaEfusesBase& parent, const Field& record,
                             const FieldTraits& traits);
    EfuseValue get(bool from_read = true) override;

  private:
    std::int64_t offset_ = 0;  // two-point form
};

// The temperature-sensor calibration in steps of 0.1 (a number with a fraction).
class EfuseTempSensor : public EfuseField {
  public:
    using EfuseField::EfuseField;
    EfuseValue get(bool from_read = true) override;
};

}  // namespace orvex
