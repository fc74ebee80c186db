#include "chips/pellix/fields_table.h"

namespace orvex::pellix {
namespace {

constexpr std::string_view CLASS_TYPES[] = {"mac", "keypurpose", "t_sensor", "adc_tp", "wafer"};
constexpr FieldPart WAFER_VERSION_MINOR[] = {
    {"WAFER_VERSION_MINOR_HI", 3, 1},
    {"WAFER_VERSION_MINOR_LO", 0, 3},
};

}  // namespace

const FieldTraits FIELD_TRAITS = {
    .chip = "PELLIX",
    .class_types = CLASS_TYPES,
    .mac = {.form = MacForm::old_rs,
            .error_text_full_stop = true,
            .refusal = "Writing Factory MAC address is not supported"},
    .wafer = {.parts = WAFER_VERSION_MINOR, .refusal = "Burning {name} is not supported"},
};

}  // namespace orvex::pellix
