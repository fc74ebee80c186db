#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "efuse/emulator/emulate_efuse_controller_base.h"
#include "efuse/emulator/virtual_kova.h"

namespace orvex {

// A new virtual eFuse controller of the chip with this key, keeping its memory in `efuse_file`
// when given. Throws FatalError for an unknown key.
std::shared_ptr<EmulateEfuseControllerBase> make_virtual_controller(
    std::string_view chip_key, const std::optional<std::filesystem::path>& efuse_file = {},
    bool debug = false);

}  // namespace orvex
