/*
 * Declares WEXA's virtual controller, which adds just a constructor to the shared Reed-Solomon
 * emulator.
 */
#pragma once

#include <filesystem>
#include <optional>

#include "efuse/emulator/rs_emulate_efuse_controller.h"

namespace orvex::wexa {

// The virtual WEXA eFuse controller.
class EmulateEfuseController : public RsEmulateEfuseController {
  public:
    // Explicit, since both arguments have defaults and a path could otherwise convert silently. By
    // default no file is given.
    explicit EmulateEfuseController(const std::optional<std::filesystem::path>& efuse_file = {},
                                    bool debug = false);
};

}  // namespace orvex::wexa
