#pragma once

#include <string>

namespace orvex {

// The suite version text, as shown by "orvex v<version>".
std::string version_text();

// The day this version was released (YYYY-MM-DD), fixed with the version, not the build's day.
std::string release_date_text();

// Warns when the program was started under its old script name (`program_path` is argv[0]).
void check_deprecated_script_name(const std::string& program_path);

}  // namespace orvex
