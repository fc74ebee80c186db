#pragma once

#include <filesystem>
#include <string>

namespace orvex {

// The files a command writes its output to (a summary, a dump, a manifest) are regular files or
// names not taken yet: opening a pipe that nobody reads, or writing to a device, can wait forever.
// Returns why `path` cannot take the output ("it is a directory", "it is not a regular file"),
// decided from the file's kind without opening it, or "" when it can.
std::string output_file_problem(const std::filesystem::path& path);

}  // namespace orvex
