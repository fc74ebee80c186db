#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvex {

class KovaEfusesBase;
class EfuseFieldBase;

namespace commands {

// Shows the fields of the set: "summary" is the table grouped by category, "value_only" the value
// of exactly one field, "json" a JSON document. Names in `efuses_to_show` restrict the output to
// those fields (primary names only; unknown names are ignored). Without `file` the output goes to
// the console log.
void summary(KovaEfusesBase& efuses, const std::vector<std::string>& efuses_to_show = {},
             const std::string& format = "summary",
             const std::optional<std::filesystem::path>& file = std::nullopt);

// A category as the table heads it: every run of letters starts upper case, the rest is lower
// case ("spi pad" -> "Spi Pad", "MAC" -> "Mac").
std::string category_title(const std::string& category);

// The field's value as the table shows it: read-protected parts have every "0" shown as "?".
std::string masked_value_text(EfuseFieldBase& field);

}  // namespace commands
}  // namespace orvex
