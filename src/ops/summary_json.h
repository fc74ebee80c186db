#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace orvex::commands {

// A member's value: a JSON scalar, each kind as nlohmann::json holds it (a built library value
// would cost a heap block per text).
using SummaryJsonValue =
    std::variant<std::nullptr_t, bool, std::int64_t, std::uint64_t, double, std::string>;

// One field of `summary --format json`: its members (distinct names), each a scalar (no arrays
// or objects).
using SummaryJsonEntry = std::vector<std::pair<std::string, SummaryJsonValue>>;

// The document of `summary --format json`, an object of entries keyed by field name, written
// exactly as nlohmann::json's dump(4, ' ', true) writes the same document (members sorted, text
// escaped to ASCII, numbers in its forms), without building it: a summary has a hundred entries
// of a dozen members, and the built document costs more than the rest of the run. Throws
// nlohmann::json::exception where dump would (text that is not UTF-8).
std::string summary_json_text(const std::map<std::string, SummaryJsonEntry>& entries);

}  // namespace orvex::commands
