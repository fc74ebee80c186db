/*
 * Adapts the shared split-minor wafer profile to QUARN at compile time, adding a PSRAM capacity
 * that is joined from two fields.
 */
#include "chips/quarn/fields_table.h"

#include "chips/quarn/key_purposes.h"
#include "efuse/fields/field_traits_profiles.h"

namespace orvex::quarn {
namespace {

constexpr std::string_view CLASS_TYPES[] = {"mac",    "keypurpose", "t_sensor",
                                            "adc_tp", "wafer",      "psram_cap"};
// Each part gives a field, its shift and its width: PSRAM_CAP_3 = 1 and PSRAM_CAP = 2 make (1 <<
// 2) + 2 = 6.
constexpr FieldPart PSRAM_CAPACITY[] = {
    {"PSRAM_CAP_3", 2, 1},
    {"PSRAM_CAP", 0, 2},
};

}  // namespace

constexpr FieldTraits FIELD_TRAITS = [] {
    FieldTraits t = split_wafer_minor_traits("QUARN");
    t.class_types = CLASS_TYPES;
    t.mac.refusal = "Writing Factory MAC address is not supported.";
    t.psram_cap.parts = PSRAM_CAPACITY;
    t.psram_cap.refusal = "Burning {name} is not supported";
    t.key_purposes = &KEY_PURPOSES;
    return t;
}();

}  // namespace orvex::quarn
