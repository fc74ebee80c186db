#pragma once

#include <filesystem>
#include <optional>

namespace orvex {

// How a chip's eFuse set is built.
struct EfuseSetOptions {
    bool skip_connect = false;  // build from the definitions alone, read nothing from the chip
    bool debug = false;
    bool do_not_confirm = false;
    std::optional<std::filesystem::path> extend_efuse_table;  // the user's custom table
};

}  // namespace orvex
