#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "efuse/chip_description.h"
#include "efuse/emulator/emulate_efuse_controller_base.h"

namespace orvex {

// A new virtual eFuse controller of the chip `chip`, keeping its memory in `efuse_file` when
// given: the chip's own controller class where it has one, else the Reed-Solomon controller
// answering with the chip's identity. A run that only reads gives `EfuseFileAccess::read`, so
// that it shares the file with other such runs.
std::shared_ptr<EmulateEfuseControllerBase> make_virtual_controller(
    const ChipDescription& chip, const std::optional<std::filesystem::path>& efuse_file = {},
    bool debug = false, EfuseFileAccess access = EfuseFileAccess::write);

}  // namespace orvex
