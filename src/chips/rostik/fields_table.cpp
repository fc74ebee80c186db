#include "chips/rostik/fields_table.h"

namespace orvex::rostik {
namespace {

constexpr std::string_view CLASS_TYPES[] = {"mac", "keypurpose", "t_sensor", "adc_tp"};

}  // namespace

const FieldTraits FIELD_TRAITS = {
    .chip = "ROSTIK",
    .class_types = CLASS_TYPES,
    .mac = {.form = MacForm::old_rs, .refusal = "Writing Factory MAC address is not supported."},
};

}  // namespace orvex::rostik
