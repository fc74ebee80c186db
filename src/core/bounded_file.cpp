#include "core/bounded_file.h"

#include <fcntl.h>
#include <poll.h>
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

std::string seconds_text(std::chrono::milliseconds span) {
    const auto tenths = (span.count() + 50) / 100;
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0) text += "." + std::to_string(tenths % 10);
    return text + (tenths == 10 ? " second" : " seconds");
}

}  // namespace

BoundedFile read_bounded_file(const std::string& path, std::size_t max_bytes, FileKinds kinds,
                              std::chrono::milliseconds silence) {
    // Without O_NONBLOCK, opening a pipe that nobody writes to would wait for a writer forever.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) return failed(std::strerror(errno));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return failed(std::strerror(errno));
    if (S_ISDIR(st.st_mode)) return failed("it is a directory");
    // A pipe is read as it fills, never waiting longer than `silence` for its next piece; one
    // without a writer reads as empty.
    if (!S_ISREG(st.st_mode) && kinds == FileKinds::regular_only)
        return failed("it is not a regular file");
    const auto too_large = [max_bytes] {
        BoundedFile file = failed("it is larger than " + std::to_string(max_bytes) + " bytes");
        file.too_large = true;
        return file;
    };
    if (S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) > max_bytes) return too_large();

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
            if (error != EAGAIN) return failed(std::strerror(error));
            pollfd ready{fd.get(), POLLIN, 0};
            const int polled = ::poll(&ready, 1, static_cast<int>(silence.count()));
            if (polled < 0 && errno != EINTR) return failed(std::strerror(errno));
            if (polled == 0) return failed("nothing came from it for " + seconds_text(silence));
            continue;
        }
        if (got == 0) return file;
    }
    return too_large();
}

}  // namespace orvex
