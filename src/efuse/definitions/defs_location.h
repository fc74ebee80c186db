#pragma once

#include <filesystem>
#include <string_view>

namespace orvex {

// The folder of the eFuse definition files: $ORVEX_EFUSE_DEFS when set, else
// <dir of the executable>/../share/orvex/efuse_defs (the build tree and an installation have
// the same layout), else the folder the definition files are installed to (for programs linked
// with the installed library). Throws FatalError naming the path when the folder does not exist.
std::filesystem::path efuse_defs_dir();

// The definition file "<name>.yaml" in that folder (a chip key or a revision name such as
// "<key>_v3.0"). Throws FatalError naming the path when the file does not exist.
std::filesystem::path efuse_defs_file(std::string_view name);

}  // namespace orvex
