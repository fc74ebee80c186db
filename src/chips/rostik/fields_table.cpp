#include "chips/rostik/fields_table.h"

namespace orvex::rostik {
namespace {

constexpr std::string_view CLASS_TYPES[] = {"mac", "keypurpose", "t_sensor", "adc_tp"};

}  // namespace

constexpr FieldTraits FIELD_TRAITS = [] {
    FieldTraits t;
    t.chip = "ROSTIK";
    t.class_types = CLASS_TYPES;
    t.mac.form = MacForm::old_rs;
    t.mac.refusal = "Writing Factory MAC address is not supported.";
    return t;
}();

}  // namespace orvex::rostik
