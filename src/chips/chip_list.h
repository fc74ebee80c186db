#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "efuse/chip_description.h"

namespace orvex {

// The chip families the program supports, in the order the help lists them. This list is the
// only place that names them all; adding a family adds one line to it. Builds every chip's
// description: what needs only the keys or one chip asks for those.
std::span<const ChipDescription* const> chip_descriptions();

// The keys of the chip families, in the same order, without building their descriptions.
std::vector<std::string_view> chip_list_keys();

// The description of the chip with this key, or nullptr.
const ChipDescription* find_chip_description(std::string_view key);
// The description of the chip with this key; FatalError for an unknown key.
const ChipDescription& chip_description(std::string_view key);

// The chip used when none is named and none can be detected.
inline constexpr const char* DEFAULT_CHIP_KEY = "lumet";

// The fields the program looks up by name in the definition file `definition_name`: a chip key,
// or the name of the file a chip uses from a newer revision on. Any other name (a revision file
// that only adds fields to its chip's file, an unknown name) has none.
std::vector<RequiredField> required_fields(std::string_view definition_name);

}  // namespace orvex
