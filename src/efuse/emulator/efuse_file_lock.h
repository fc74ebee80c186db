#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>

namespace orvex {

// What a run does with a virtual eFuse file: a run that may burn writes it, any other run only
// reads it.
enum class EfuseFileAccess { read, write };

// The advisory lock (flock) that runs on one virtual eFuse file take, so that no run reads an
// image that another is about to replace, and no run loses the bits of another. Every save
// replaces the file by a new one, so the lock is taken on a file of its own beside it,
// ".<file>.orvex-lock", made when needed and removed by the last run that held it.
//
// A run that writes holds the lock alone from reading the image to its last save; runs that only
// read hold it together. A run that finds it held waits for it, saying so once on standard error,
// for at most `wait_seconds()`, then fails with a FatalError. The temporary files a killed run
// left beside the file are removed only by a run that holds the lock alone, so never while a
// live run is writing one.
class EfuseFileLock {
  public:
    // Holds the lock of the eFuse file `target` (the file itself, links resolved) for `access`;
    // `shown` is the path as the user gave it, for messages. Controllers of one process on one
    // file share one lock: a second reader or writer gets the one the process holds, but a writer
    // is refused while the process holds the file only for reading.
    static std::shared_ptr<EfuseFileLock> hold(const std::filesystem::path& target,
                                               const std::filesystem::path& shown,
                                               EfuseFileAccess access);

    // Lets every lock of the process go as its end would, for a signal handler that ends the
    // process at once (async-signal-safe). A run ended by a signal without it, or killed,
    // leaves an empty lock file, which the next run on the file reuses and removes.
    static void release_all_before_exit() noexcept;

    // How long a run waits for another to let the file go: ORVEX_EFUSE_FILE_WAIT seconds, 30
    // when it is not set. A value that is not a number of seconds is a FatalError.
    static double wait_seconds();

    EfuseFileLock(const EfuseFileLock&) = delete;
    EfuseFileLock& operator=(const EfuseFileLock&) = delete;
    // Lets the lock go; the last run that held it removes the lock file.
    ~EfuseFileLock();

    EfuseFileAccess access() const { return access_; }

  private:
    EfuseFileLock(int fd, std::filesystem::path lock_path, EfuseFileAccess access, dev_t device,
                  ino_t inode);

    int fd_;
    std::filesystem::path lock_path_;
    EfuseFileAccess access_;
    dev_t device_;
    ino_t inode_;
};

}  // namespace orvex
