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

constexpr FieldTraits FIELD_TRAITS = [] {
    FieldTraits t;
    t.chip = "QUARN";
    t.class_types = CLASS_TYPES;
    t.mac.form = MacForm::old_rs;
    t.mac.refusal = "Writing Factory MAC address is not supported.";
    t.wafer.parts = WAFER_VERSION_MINOR;
    t.wafer.refusal = "Burning {name} is not supported";
    t.psram_cap.parts = PSRAM_CAPACITY;
    t.psram_cap.refusal = "Burning {name} is not supported";
    return t;
}();

}  // namespace orvex::quarn
