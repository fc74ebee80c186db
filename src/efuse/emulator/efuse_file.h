#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "efuse/emulator/efuse_file_lock.h"

namespace orvex {

// The file that keeps a virtual controller's eFuse memory between runs: exactly the memory image,
// no header. The file is never held open; every save replaces it atomically (temporary file beside
// it, flushed to disk unless durability says otherwise, renamed over the old one) while interrupts
// wait, so the file is always the
// old image or the new one and no temporary file stays. From the first check to the end of the
// object the run holds the file's lock (EfuseFileLock), alone when it may write.
class VirtualEfuseFile {
  public:
    // Whether a save waits until the image is on the disk. A run of orvex does: the file stands
    // for fuses, which a power cut does not undo. A chip simulator need not: a killed process
    // keeps what it wrote, and the simulator models no power loss.
    enum class Durability { flushed, written };

    // Checks the path at once: a directory, a special file, a missing parent folder, a file or
    // folder that cannot be read or written (a file its owner may not write, also for the
    // superuser), or a name of our temporary files is a FatalError before anything is burned.
    // Then takes the lock for `access`, waiting for other runs a bounded time. `chip_key` names
    // the chip in the message about a file of the wrong size.
    VirtualEfuseFile(const std::filesystem::path& path, std::size_t image_size,
                     std::string chip_key = "", EfuseFileAccess access = EfuseFileAccess::write);

    // The image kept in the file. A missing or empty file gives zeros, and the zero image is
    // written to it at once. A file of any other size than the image is refused (FatalError)
    // before anything is written: it is most likely the file of another chip family, which this
    // chip would read wrongly and cut at the next save.
    std::vector<std::uint8_t> load();

    // Replaces the file's contents with `image`.
    void save(std::span<const std::uint8_t> image) const;
    void set_durability(Durability durability) { durability_ = durability; }

    // The path as given.
    const std::filesystem::path& path() const { return path_; }

  private:
    void append(std::span<const std::uint8_t> bytes) const;

    std::filesystem::path path_;    // as given, for messages
    std::filesystem::path target_;  // the file itself, with links resolved
    std::size_t image_size_;
    std::string chip_key_;
    std::shared_ptr<EfuseFileLock> lock_;
    Durability durability_ = Durability::flushed;
};

}  // namespace orvex
