#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "efuse/model/efuse_value.h"

namespace orvex {

class KovaEfusesBase;
class EfuseFieldBase;

namespace commands {

// Shows the fields of the set: "summary" is the table grouped by category, "value_only" the value
// of exactly one field, "json" a JSON document. Names in `efuses_to_show` (primary or alternative)
// restrict the output to those fields; a name that matches no field is a FatalError with the
// closest names, before anything is printed. Without `file` the output goes to the console log.
void summary(KovaEfusesBase& efuses, const std::vector<std::string>& efuses_to_show = {},
             const std::string& format = "summary",
             const std::optional<std::filesystem::path>& file = std::nullopt);

// A category as the table heads it: every run of letters starts upper case, the rest is lower
// case ("spi pad" -> "Spi Pad", "MAC" -> "Mac").
std::string category_title(const std::string& category);

// The field's value as the table shows it: read-protected parts have every "0" shown as "?".
std::string masked_value_text(EfuseFieldBase& field);
// The same for a value by meaning already asked of the field (some values are read from the chip
// each time they are asked for).
std::string masked_value_text(const EfuseFieldBase& field, const EfuseValue& meaning);

}  // namespace commands
}  // namespace orvex
