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

constexpr FieldTraits FIELD_TRAITS = [] {
    FieldTraits t;
    t.chip = "LUMET";
    t.class_types = CLASS_TYPES;
    t.mac.form = MacForm::classic;
    t.mac.refusal = "Writing Factory MAC address is not supported";
    t.adc_form = AdcForm::two_point;
    t.adc_offsets = ADC_OFFSETS;
    t.wafer.refusal = "Burning {name} is not supported";
    t.wafer_from_revision_bits = true;
    t.pkg.parts = PKG_VERSION;
    t.pkg.refusal = "Burning {name} is not supported.";
    return t;
}();

}  // namespace orvex::lumet
