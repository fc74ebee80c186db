#include "chips/wexa/fields_table.h"

namespace orvex::wexa {
namespace {

constexpr std::string_view CLASS_TYPES[] = {"mac", "keypurpose"};

}  // namespace

const FieldTraits FIELD_TRAITS = {
    .chip = "WEXA",
    .class_types = CLASS_TYPES,
    .mac = {.form = MacForm::new_rs,
            .blank_rule = MacBlankRule::always,
            .refusal = "Burning {name} is not supported"},
};

}  // namespace orvex::wexa
