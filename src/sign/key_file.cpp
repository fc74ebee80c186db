#include "sign/key_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/fatal_error.h"

namespace orvex::sign {

namespace {

// Key files are a few kilobytes; the limit keeps a wrong path (a device, a disk image) from being
// read whole.
constexpr std::size_t MAX_KEY_FILE_BYTES = 1 << 20;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

[[noreturn]] void fail(const std::string& path, const std::string& reason) {
    throw FatalError("Cannot read key file '" + path + "': " + reason);
}

}  // namespace

KeyFile read_key_file(const std::string& path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) fail(path, std::strerror(errno));
    KeyFile key{path, {}};
    std::uint8_t buffer[4096];
    while (true) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
        key.contents.insert(key.contents.end(), buffer, buffer + got);
        if (key.contents.size() > MAX_KEY_FILE_BYTES) fail(path, "the file is too large for a key");
        if (got < sizeof buffer) break;
    }
    if (std::ferror(file.get())) fail(path, std::strerror(errno));
    return key;
}

}  // namespace orvex::sign
