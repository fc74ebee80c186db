/*
 * Finds the folder of the definition files, builds the path of one file in it and stamps a file so
 * that caches notice a change. The folder is looked up again at each call, so a changed
 * environment variable takes effect at the next one. Missing folders and files end in a
 * FatalError, whereas a stamp that cannot be read is returned as a value.
 */
#include "efuse/definitions/defs_location.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "core/fatal_error.h"

namespace orvex {

namespace {

constexpr const char* DEFS_ENV = "ORVEX_EFUSE_DEFS";

std::filesystem::path installed_defs_dir() {
    std::error_code ec;
    // The link names the running executable itself, so the result does not depend on the working
    // directory or on how the program was called.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        throw FatalError(
            "Cannot find the eFuse definition folder: the program's own path is "
            "unknown (" +
            ec.message() + "); set " + DEFS_ENV);
    // The ".." is resolved in the text alone: /opt/x/bin/tool gives /opt/x/share/orvex/efuse_defs.
    return (exe.parent_path() / ".." / "share" / "orvex" / "efuse_defs").lexically_normal();
}

}  // namespace

std::filesystem::path efuse_defs_dir() {
    const char* env = std::getenv(DEFS_ENV);
    // A variable that is set but empty counts as unset.
    const bool from_env = env && *env;
    const std::filesystem::path dir = from_env ? std::filesystem::path(env) : installed_defs_dir();
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec)) return dir;
#ifdef ORVEX_INSTALLED_DEFS_DIR
    // A program linked with the installed library lives elsewhere: the folder it was installed to.
    const std::filesystem::path installed = ORVEX_INSTALLED_DEFS_DIR;
    // A folder named by the variable has no fallback: a wrong setting is reported instead of being
    // replaced silently by other definitions.
    if (!from_env && std::filesystem::is_directory(installed, ec)) return installed;
#endif
    throw FatalError("eFuse definition folder not found: " + dir.string() +
                     (from_env ? std::string(" (from ") + DEFS_ENV + ")" : ""));
}

std::filesystem::path efuse_defs_file(std::string_view name) {
    // The name must stay a plain file name inside the folder, so a slash or a leading dot is
    // refused; dots further in, as in "_v3.0", are allowed.
    if (name.empty() || name.find('/') != std::string_view::npos || name.starts_with("."))
        throw FatalError("Invalid eFuse definition name '" + std::string(name) + "'");
    const auto file = efuse_defs_dir() / (std::string(name) + ".yaml");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        throw FatalError("eFuse definition file not found: " + file.string());
    return file;
}

DefinitionFileStamp definition_file_stamp(const std::filesystem::path& file) {
    struct stat status {};
    // A file that cannot be examined gets -1 for time and size, and no error is raised here.
    if (::stat(file.c_str(), &status) != 0) return {file.string(), -1, -1};
    return {file.string(),
            std::int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec,
            std::int64_t{status.st_size}};
}

}  // namespace orvex
