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

    // Read straight into the text, in one piece where the size is known. The size reported is
    // only a hint (files in /proc report 0): read until the end, one byte past the bound at most.
    BoundedFile file;
    std::string& text = file.contents;
    text.reserve((S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) : 0) + 1);
    while (text.size() <= max_bytes) {
        if (text.size() == text.capacity()) text.reserve(2 * text.capacity());
        const std::size_t filled = text.size();
        const std::size_t want = std::min(text.capacity() - filled, max_bytes + 1 - filled);
        text.resize(filled + want);
        const ssize_t got = ::read(fd.get(), text.data() + filled, want);
        const int error = errno;
        text.resize(filled + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
        if (got < 0) {
            if (error == EINTR) continue;
            return failed(std::strerror(error));
        }
        if (got == 0) return file;
    }
    return failed(too_large);
}

}  // namespace orvex
