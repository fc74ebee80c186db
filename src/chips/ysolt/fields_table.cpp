#include "chips/ysolt/fields_table.h"

namespace orvex::ysolt {
namespace {

constexpr std::string_view CLASS_TYPES[] = {"mac", "keypurpose", "t_sensor", "adc_tp"};

}  // namespace

const FieldTraits FIELD_TRAITS = {
    .chip = "YSOLT",
    .class_types = CLASS_TYPES,
    .mac = {.form = MacForm::new_rs,
            .blank_rule = MacBlankRule::calculated_only,
            .refusal = "Burning {name} is not supported"},
};

}  // namespace orvex::ysolt
