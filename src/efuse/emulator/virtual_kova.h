#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "link/chip_link.h"

namespace orvex {

// A new virtual eFuse controller of the chip with this key, as a chip link, for code that needs
// neither the controller's own operations nor the chip tables. Throws FatalError for an unknown
// key.
KovaPtr make_virtual_kova(std::string_view chip_key,
                          const std::optional<std::filesystem::path>& efuse_file = {},
                          bool debug = false);

}  // namespace orvex
