#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace orvex {

// Files the program reads whole (argument, definition, manifest, custom table, key and data files)
// are read through here, up to a bound: a wrong path (a device, a disk image, an endless pipe, a
// pipe whose writer says nothing) ends with an error instead of filling the memory or waiting
// forever. Nothing here waits for the other end of a pipe to be opened.
struct BoundedFile {
    std::string contents;
    // Empty when the file was read; else why not, for the caller's message: the system's error
    // text ("No such file or directory"), "it is a directory", "it is not a regular file" or
    // "it is larger than N bytes" (then `too_large`) or "nothing came from it for N seconds".
    std::string error;
    bool too_large = false;
    bool ok() const { return error.empty(); }
};

enum class FileKinds {
    regular_only,  // folders, devices, pipes and sockets are refused before reading
    any,  // a pipe or device is read too (a key handed over by a process), bounded in size and
          // in time: it must keep giving data, `silence` at most between two pieces
};

BoundedFile read_bounded_file(const std::string& path, std::size_t max_bytes, FileKinds kinds,
                              std::chrono::milliseconds silence = std::chrono::seconds(10));

}  // namespace orvex
