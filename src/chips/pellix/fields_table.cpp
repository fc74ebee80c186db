#include "chips/pellix/fields_table.h"

namespace orvex::pellix {
namespace {

constexpr std::string_view CLASS_TYPES[] = {"mac", "keypurpose", "t_sensor", "adc_tp", "wafer"};
constexpr FieldPart WAFER_VERSION_MINOR[] = {
    {"WAFER_VERSION_MINOR_HI", 3, 1},
    {"WAFER_VERSION_MINOR_LO", 0, 3},
};

}  // namespace

constexpr FieldTraits FIELD_TRAITS = [] {
    FieldTraits t;
    t.chip = "PELLIX";
    t.class_types = CLASS_TYPES;
    t.mac.form = MacForm::old_rs;
    t.mac.error_text_full_stop = true;
    t.mac.refusal = "Writing Factory MAC address is not supported";
    t.wafer.parts = WAFER_VERSION_MINOR;
    t.wafer.refusal = "Burning {name} is not supported";
    return t;
}();

}  // namespace orvex::pellix
