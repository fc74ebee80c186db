#include "chips/ulvar/fields_table.h"

namespace orvex::ulvar {
namespace {

constexpr std::string_view CLASS_TYPES[] = {"mac", "keypurpose", "t_sensor", "adc_tp"};

}  // namespace

constexpr FieldTraits FIELD_TRAITS = [] {
    FieldTraits t;
    t.chip = "ULVAR";
    t.class_types = CLASS_TYPES;
    t.mac.form = MacForm::new_rs;
    t.mac.blank_rule = MacBlankRule::always;
    t.mac.refusal = "Burning {name} is not supported";
    return t;
}();

}  // namespace orvex::ulvar
