/*
 * Gives the program's version and release date as text, and warns when it is started under its
 * deprecated script name.
 */
#include "link/version.h"

#include <filesystem>

#include "core/log.h"

namespace orvex {

std::string version_text() {
    return ORVEX_VERSION;
}

std::string release_date_text() {
    return ORVEX_RELEASE_DATE;
}

void check_deprecated_script_name(const std::string& program_path) {
    // Only the last path component counts, whatever the directory.
    const std::string name = std::filesystem::path(program_path).filename().string();
    if (name == "orvex.py") {
        log::note("Warning: 'orvex.py' is deprecated and will be removed, use 'orvex' instead.");
    }
}

}  // namespace orvex
