/*
 * Turns the raw bits of calibration fields into numbers, leaving the arithmetic to the calibration
 * value functions. The chip's traits choose between the two ADC encodings.
 */
#include "efuse/fields/calibration_fields.h"

#include "core/fatal_error.h"
#include "efuse/fields/calibration_values.h"

namespace orvex {

EfuseValue EfuseVRefField::get(bool from_read) {
    return BigInt(vref_millivolts(get_bitstring(from_read).to_uint64()));
}

void EfuseVRefField::save(const EfuseValue&) {
    throw FatalError("Writing to VRef is not supported.");
}

EfuseAdcPointCalibration::EfuseAdcPointCalibration(KovaEfusesBase& parent, const Field& record,
                                                   const FieldTraits& chip_traits)
    : EfuseField(parent, record, chip_traits) {
    // Only the two-point form needs an offset; otherwise offset_ stays 0 and get does not use it.
    if (traits.adc_form != AdcForm::two_point) return;
    for (const AdcPointOffset& point : traits.adc_offsets) {
        if (point.name == name) {
            offset_ = point.offset;
            return;
        }
    }
    // A two-point field missing from the chip's offset table fails at construction, not with a
    // wrong reading later.
    throw FatalError("No ADC calibration offset is known for eFuse " + name);
}

EfuseValue EfuseAdcPointCalibration::get(bool from_read) {
    const BitString bits = get_bitstring(from_read);
    if (traits.adc_form == AdcForm::two_point) {
        return BigInt(adc_two_point_value(bits.to_uint64(), offset_, is_low_adc_point(name)));
    }
    return BigInt(adc_point_value(bits));
}

EfuseValue EfuseTempSensor::get(bool from_read) {
    return temperature_calibration(get_bitstring(from_read));
}

}  // namespace orvex
