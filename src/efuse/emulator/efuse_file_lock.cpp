#include "efuse/emulator/efuse_file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>

#include "core/fatal_error.h"
#include "core/file_descriptor.h"
#include "core/log.h"
#include "efuse/emulator/efuse_file_temporaries.h"

namespace orvex {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double DEFAULT_WAIT_SECONDS = 30;
constexpr double MAX_WAIT_SECONDS = 1e9;  // far beyond any run, still inside the clock's range

std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

std::string seconds_text(double seconds) {
    std::ostringstream text;
    text << seconds << (seconds == 1 ? " second" : " seconds");
    return text.str();
}

// The locks this process holds, by the lock file's identity, so that two controllers of one
// process on one file never wait for each other.
using LockKey = std::pair<dev_t, ino_t>;
std::map<LockKey, std::weak_ptr<EfuseFileLock>>& held_locks() {
    static std::map<LockKey, std::weak_ptr<EfuseFileLock>> locks;
    return locks;
}
// Recursive: a lock found in the list can end while the list is in use.
std::recursive_mutex& held_locks_mutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

// The same locks as seen from a signal handler, which may use neither the list nor its mutex: a
// slot is in use while its descriptor is not -1, set last when a lock is made and first when it
// ends.
struct ExitSlot {
    std::atomic<int> fd{-1};
    bool alone = false;
    dev_t device = 0;
    ino_t inode = 0;
    char path[PATH_MAX] = {};
};
ExitSlot g_exit_slots[8];

// Lets the lock on `fd` go; the last run that held it removes the file `path`: no other run then
// holds it, and one that waits for it finds it gone and takes a new one. Async-signal-safe.
void let_go(int fd, bool alone, const char* path, dev_t device, ino_t inode) noexcept {
    if (alone || ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        struct stat now {};
        if (::lstat(path, &now) == 0 && now.st_dev == device && now.st_ino == inode) ::unlink(path);
    }
    ::close(fd);
}

void add_exit_slot(int fd, bool alone, const fs::path& path, dev_t device, ino_t inode) {
    const std::string& text = path.native();
    if (text.size() >= PATH_MAX) return;  // then a signal leaves the empty lock file behind
    for (ExitSlot& slot : g_exit_slots) {
        if (slot.fd.load() != -1) continue;
        slot.alone = alone;
        slot.device = device;
        slot.inode = inode;
        std::memcpy(slot.path, text.c_str(), text.size() + 1);
        slot.fd.store(fd);
        return;
    }
}

void remove_exit_slot(int fd) {
    for (ExitSlot& slot : g_exit_slots) {
        int expected = fd;
        if (slot.fd.compare_exchange_strong(expected, -1)) return;
    }
}

// Takes `operation` (LOCK_EX or LOCK_SH) on `fd` if no other run stands against it.
bool try_lock(int fd, int operation, const fs::path& shown) {
    for (;;) {
        if (::flock(fd, operation | LOCK_NB) == 0) return true;
        if (errno == EWOULDBLOCK) return false;
        if (errno != EINTR)
            throw FatalError("Cannot lock the virtual eFuse file " + quoted(shown) + ": " +
                             std::strerror(errno));
    }
}

// Waits for `operation` on `fd` until `deadline`, telling the user once that it waits.
void wait_for_lock(int fd, int operation, Clock::time_point deadline, double wait,
                   const fs::path& shown, bool& told) {
    auto pause = std::chrono::milliseconds(1);
    while (!try_lock(fd, operation, shown)) {
        const auto now = Clock::now();
        if (now >= deadline) {
            throw FatalError("The virtual eFuse file " + quoted(shown) +
                             " is still held by another run of orvex after waiting " +
                             seconds_text(wait) +
                             "; this run did nothing. Try again when that run has ended "
                             "(ORVEX_EFUSE_FILE_WAIT sets how long to wait).");
        }
        if (!told) {
            log::error("Waiting for another run of orvex that holds the virtual eFuse file " +
                       quoted(shown) + " (at most " + seconds_text(wait) + ")...");
            told = true;
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

// True while `path` is still the lock file `device`/`inode`: the last holder removes it, and a
// run that waited on the removed one must take the new one instead.
bool still_named(const fs::path& path, dev_t device, ino_t inode) {
    struct stat now {};
    return ::lstat(path.c_str(), &now) == 0 && now.st_dev == device && now.st_ino == inode;
}

}  // namespace

void EfuseFileLock::release_all_before_exit() noexcept {
    for (ExitSlot& slot : g_exit_slots) {
        const int fd = slot.fd.exchange(-1);
        if (fd != -1) let_go(fd, slot.alone, slot.path, slot.device, slot.inode);
    }
}

double EfuseFileLock::wait_seconds() {
    const char* text = std::getenv("ORVEX_EFUSE_FILE_WAIT");
    if (text == nullptr) return DEFAULT_WAIT_SECONDS;
    char* end = nullptr;
    errno = 0;
    const double seconds = std::strtod(text, &end);
    if (*text == '\0' || *end != '\0' || errno != 0 || !std::isfinite(seconds) || seconds < 0) {
        throw FatalError(std::string("ORVEX_EFUSE_FILE_WAIT is '") + text +
                         "': it takes the seconds to wait for another run that holds the virtual "
                         "eFuse file, a number such as 30.");
    }
    return seconds;
}

std::shared_ptr<EfuseFileLock> EfuseFileLock::hold(const fs::path& target, const fs::path& shown,
                                                   EfuseFileAccess access) {
    const double wait = wait_seconds();
    const std::chrono::duration<double> longest(std::min(wait, MAX_WAIT_SECONDS));
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(longest);
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    const std::string name = target.filename().string();
    const fs::path lock_path = folder / efuse_file_temporaries::lock_name(name);
    std::lock_guard guard(held_locks_mutex());
    bool told = false;
    for (;;) {
        // flock needs no write access: users who share the eFuse file can all open this one.
        FileDescriptor fd(
            ::open(lock_path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (fd.get() < 0)
            throw FatalError("Cannot lock the virtual eFuse file " + quoted(shown) + ": " +
                             std::strerror(errno));
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0)
            throw FatalError("Cannot lock the virtual eFuse file " + quoted(shown) + ": " +
                             std::strerror(errno));
        const LockKey key{st.st_dev, st.st_ino};
        if (std::shared_ptr<EfuseFileLock> held = held_locks()[key].lock()) {
            if (access == EfuseFileAccess::write && held->access_ == EfuseFileAccess::read) {
                throw FatalError("The virtual eFuse file " + quoted(shown) +
                                 " is open for reading in this process; it cannot be opened for "
                                 "burning until that is closed");
            }
            return held;
        }
        // Alone on the file, a run clears what a killed run left; a reader then shares it.
        const bool alone =
            try_lock(fd.get(), LOCK_EX, shown) && still_named(lock_path, st.st_dev, st.st_ino);
        if (alone) efuse_file_temporaries::remove_stale(folder, name);
        if (!alone || access == EfuseFileAccess::read) {
            const int wanted = access == EfuseFileAccess::write ? LOCK_EX : LOCK_SH;
            wait_for_lock(fd.get(), wanted, deadline, wait, shown, told);
            if (!still_named(lock_path, st.st_dev, st.st_ino)) continue;
        }
        std::shared_ptr<EfuseFileLock> lock(
            new EfuseFileLock(fd.get(), lock_path, access, st.st_dev, st.st_ino));
        add_exit_slot(fd.release(), access == EfuseFileAccess::write, lock_path, st.st_dev,
                      st.st_ino);
        held_locks()[key] = lock;
        return lock;
    }
}

EfuseFileLock::EfuseFileLock(int fd, fs::path lock_path, EfuseFileAccess access, dev_t device,
                             ino_t inode)
    : fd_(fd), lock_path_(std::move(lock_path)), access_(access), device_(device), inode_(inode) {}

EfuseFileLock::~EfuseFileLock() {
    remove_exit_slot(fd_);
    let_go(fd_, access_ == EfuseFileAccess::write, lock_path_.c_str(), device_, inode_);
    std::lock_guard guard(held_locks_mutex());
    const auto it = held_locks().find({device_, inode_});
    if (it != held_locks().end() && it->second.expired()) held_locks().erase(it);
}

}  // namespace orvex
