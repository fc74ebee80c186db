#pragma once

// A file of one fuzzing process for targets whose input the program reads from a path; it is
// removed when the process ends.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace orvex::fuzzing {

class ScratchFile {
  public:
    explicit ScratchFile(const std::string& kind)
        : path_("/tmp/orvex-fuzz-" + kind + "-" + std::to_string(::getpid())) {}
    ~ScratchFile() { std::remove(path_.c_str()); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::string& path() const { return path_; }

    // Replaces the file's contents with `size` bytes at `data`.
    void write(const std::uint8_t* data, std::size_t size) const {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

  private:
    std::string path_;
};

}  // namespace orvex::fuzzing
