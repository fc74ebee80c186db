#include "chips/lumet/fields_table.h"

namespace orvex::lumet {
namespace {

constexpr std::string_view CLASS_TYPES[] = {"mac", "adc_tp", "wafer", "pkg", "spipin", "vref"};
// Calibration points: the value the ADC reads at the low and high test voltages is this
// offset plus the stored delta.
constexpr AdcPointOffset ADC_OFFSETS[] = {
    {"ADC1_TP_LOW", 278},
    {"ADC2_TP_LOW", 421},
    {"ADC1_TP_HIGH", 3265},
    {"ADC2_TP_HIGH", 3406},
};
constexpr FieldPart PKG_VERSION[] = {
    {"CHIP_PACKAGE_4BIT", 3, 1},
    {"CHIP_PACKAGE", 0, 3},
};

}  // namespace

const FieldTraits FIELD_TRAITS = {
    .chip = "LUMET",
    .class_types = CLASS_TYPES,
    .mac = {.form = MacForm::classic, .refusal = "Writing Factory MAC address is not supported"},
    .adc_form = AdcForm::two_point,
    .adc_offsets = ADC_OFFSETS,
    .wafer = {.refusal = "Burning {name} is not supported"},
    .wafer_from_revision_bits = true,
    .pkg = {.parts = PKG_VERSION, .refusal = "Burning {name} is not supported."},
};

}  // namespace orvex::lumet
