#include "core/bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/file_descriptor.h"

namespace orvex {

namespace {

BoundedFile failed(std::string why) {
    return BoundedFile{{}, std::move(why)};
}

}  // namespace

BoundedFile read_bounded_file(const std::string& path, std::size_t max_bytes, FileKinds kinds) {
    // Without O_NONBLOCK, opening a pipe that nobody writes to would wait for a writer forever.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) return failed(std::strerror(errno));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return failed(std::strerror(errno));
    if (S_ISDIR(st.st_mode)) return failed("it is a directory");
    if (!S_ISREG(st.st_mode)) {
        if (kinds == FileKinds::regular_only) return failed("it is not a regular file");
        // A pipe is read as it fills; one without a writer reads as empty.
        const int flags = ::fcntl(fd.get(), F_GETFL);
        if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
            return failed(std::strerror(errno));
    }
    const std::string too_large = "it is larger than " + std::to_string(max_bytes) + " bytes";
    if (S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) > max_bytes)
        return failed(too_large);

    // The size reported is only a hint (files in /proc report 0): read until the end, one byte
    // past the bound at most.
    BoundedFile file;
    char buffer[65536];
    while (file.contents.size() <= max_bytes) {
        const std::size_t want = std::min(sizeof buffer, max_bytes + 1 - file.contents.size());
        const ssize_t got = ::read(fd.get(), buffer, want);
        if (got < 0) {
            if (errno == EINTR) continue;
            return failed(std::strerror(errno));
        }
        if (got == 0) return file;
        file.contents.append(buffer, static_cast<std::size_t>(got));
    }
    return failed(too_large);
}

}  // namespace orvex
