#include "sign/key_file.h"

#include "core/bounded_file.h"
#include "core/fatal_error.h"

namespace orvex::sign {

namespace {

// Key files are a few kilobytes; the limit keeps a wrong path (a device, a disk image) from being
// read whole.
constexpr std::size_t MAX_KEY_FILE_BYTES = 1 << 20;

}  // namespace

KeyFile read_key_file(const std::string& path) {
    // A pipe is accepted (a key handed over by another process need not touch the disk), but it
    // is read only up to the limit, like any file.
    BoundedFile file = read_bounded_file(path, MAX_KEY_FILE_BYTES, FileKinds::any);
    if (!file.ok()) throw FatalError("Cannot read key file '" + path + "': " + file.error);
    return KeyFile{path, std::vector<std::uint8_t>(file.contents.begin(), file.contents.end())};
}

}  // namespace orvex::sign
