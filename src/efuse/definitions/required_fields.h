#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvex {

// A field that the program looks up by name in a chip's definition file, with what the code
// relies on: its width (absent: any width) and, for a few fields, the block it must lie in.
struct RequiredField {
    std::string name;
    std::optional<int> bit_len{};
    std::optional<int> block{};
};

// The fields the program looks up by name in the definition file `definition_name` (a chip key
// such as "sorvin", or a revision name such as "cadrel_v3.0"). Calculated fields (those the
// loaders add themselves) are not listed; the parts they are computed from are. A revision file
// that only adds fields to its chip's file ("ysolt_v0.0_v1.1") has none. An unknown name has
// none either.
std::vector<RequiredField> required_fields(std::string_view definition_name);

}  // namespace orvex
