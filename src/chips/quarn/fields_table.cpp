#include "chips/quarn/fields_table.h"

namespace orvex::quarn {
namespace {

constexpr std::string_view CLASS_TYPES[] = {"mac",    "keypurpose", "t_sensor",
                                            "adc_tp", "wafer",      "psram_cap"};
constexpr FieldPart WAFER_VERSION_MINOR[] = {
    {"WAFER_VERSION_MINOR_HI", 3, 1},
    {"WAFER_VERSION_MINOR_LO", 0, 3},
};
constexpr FieldPart PSRAM_CAPACITY[] = {
    {"PSRAM_CAP_3", 2, 1},
    {"PSRAM_CAP", 0, 2},
};

}  // namespace

const FieldTraits FIELD_TRAITS = {
    .chip = "QUARN",
    .class_types = CLASS_TYPES,
    .mac = {.form = MacForm::old_rs, .refusal = "Writing Factory MAC address is not supported."},
    .wafer = {.parts = WAFER_VERSION_MINOR, .refusal = "Burning {name} is not supported"},
    .psram_cap = {.parts = PSRAM_CAPACITY, .refusal = "Burning {name} is not supported"},
};

}  // namespace orvex::quarn
