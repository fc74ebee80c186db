#pragma once

#include <string>

namespace orvex {

// The suite version text, as shown by "orvex v<version>".
std::string version_text();

// Warns when the program was started under its old script name (`program_path` is argv[0]).
void check_deprecated_script_name(const std::string& program_path);

}  // namespace orvex
