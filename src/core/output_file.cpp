#include "core/output_file.h"

#include <sys/stat.h>

namespace orvex {

std::string output_file_problem(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};  // a new file, or an error opening reports
    if (S_ISDIR(st.st_mode)) return "it is a directory";
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    return {};
}

}  // namespace orvex
