#pragma once

#include <cstddef>
#include <string>

namespace orvex {

// Files the program reads whole (argument files, definition files, key files) are read through
// here, up to a bound: a wrong path (a device, a disk image, an endless pipe) ends with an error
// instead of filling the memory or waiting forever.
struct BoundedFile {
    std::string contents;
    // Empty when the file was read; else why not, for the caller's message: the system's error
    // text ("No such file or directory"), "it is a directory", "it is not a regular file" or
    // "it is larger than N bytes".
    std::string error;
    bool ok() const { return error.empty(); }
};

enum class FileKinds {
    regular_only,  // folders, devices, pipes and sockets are refused before reading
    any,           // a pipe or device is read too (a key handed over by a process), still bounded
};

BoundedFile read_bounded_file(const std::string& path, std::size_t max_bytes, FileKinds kinds);

}  // namespace orvex
