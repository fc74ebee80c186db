#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvex::sign {

// A key file as handed to the signing functions: a name for messages (normally the path given by
// the user) and the file's contents.
struct KeyFile {
    std::string name;
    std::vector<std::uint8_t> contents;
};

// Reads a key file; a missing, unreadable or implausibly large file throws FatalError naming it.
KeyFile read_key_file(const std::string& path);

}  // namespace orvex::sign
