#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <tuple>

namespace orvex {

// The folder of the eFuse definition files: $ORVEX_EFUSE_DEFS when set, else
// <dir of the executable>/../share/orvex/efuse_defs (the build tree and an installation have
// the same layout), else the folder the definition files are installed to (for programs linked
// with the installed library). Throws FatalError naming the path when the folder does not exist.
std::filesystem::path efuse_defs_dir();

// The definition file "<name>.yaml" in that folder (a chip key or a revision name such as
// "<key>_v3.0"). Throws FatalError naming the path when the file does not exist.
std::filesystem::path efuse_defs_file(std::string_view name);

// What tells one version of a definition file from another within a run: its path, time of last
// change (nanoseconds) and size, read with one system call. Caches of what was read from a file
// keep it while the stamp stays the same.
using DefinitionFileStamp = std::tuple<std::string, std::int64_t, std::int64_t>;
DefinitionFileStamp definition_file_stamp(const std::filesystem::path& file);

}  // namespace orvex
