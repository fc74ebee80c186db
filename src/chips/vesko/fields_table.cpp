#include "chips/vesko/fields_table.h"

namespace orvex::vesko {
namespace {

constexpr std::string_view CLASS_TYPES[] = {"mac", "keypurpose", "t_sensor", "adc_tp"};

}  // namespace

const FieldTraits FIELD_TRAITS = {
    .chip = "VESKO",
    .class_types = CLASS_TYPES,
    .mac = {.form = MacForm::new_rs,
            .blank_rule = MacBlankRule::always,
            .refusal = "Burning {name} is not supported"},
};

}  // namespace orvex::vesko
