#include "efuse/emulator/efuse_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "core/fatal_error.h"
#include "core/file_descriptor.h"
#include "efuse/deferred_interrupts.h"
#include "efuse/emulator/efuse_file_temporaries.h"

namespace orvex {

namespace fs = std::filesystem;

namespace {

std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

[[noreturn]] void fail(const std::string& what, const fs::path& path, int err) {
    throw FatalError("Cannot " + what + " the virtual eFuse file " + quoted(path) + ": " +
                     std::strerror(err));
}

// Writes all bytes, retrying short writes; returns 0 or the errno.
int write_all(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

fs::path parent_folder(const fs::path& file) {
    fs::path parent = file.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

// Proves that a new file can be created in `folder` (needed for every save). A nameless file
// vanishes with its descriptor, so nothing can stay behind; where the file system cannot make
// one, a named probe is created and removed before an interrupt is let through.
void check_folder_writable(const fs::path& folder, const fs::path& shown) {
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) fail("write", shown, errno);
    DeferredInterrupts deferred;
    std::string probe = (folder / efuse_file_temporaries::probe_template()).string();
    fd = ::mkstemp(probe.data());
    if (fd < 0) fail("write", shown, errno);
    ::close(fd);
    ::unlink(probe.c_str());
}

int rename_retrying(const char* from, const char* to) {
    int rc;
    do {
        rc = ::rename(from, to);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

}  // namespace

VirtualEfuseFile::VirtualEfuseFile(const fs::path& path, std::size_t image_size,
                                   std::string chip_key, EfuseFileAccess access)
    : path_(path), target_(path), image_size_(image_size), chip_key_(std::move(chip_key)) {
    if (path.empty()) throw FatalError("The virtual eFuse file name is empty");
    std::error_code ec;
    fs::file_status link_status = fs::symlink_status(path, ec);
    if (fs::is_symlink(link_status)) {
        // Saving renames over the link's target, so the link itself stays in place.
        target_ = fs::canonical(path, ec);
        if (ec) fail("resolve", path, ec.value());
    }
    fs::file_status status = fs::status(target_, ec);
    if (fs::is_directory(status)) {
        throw FatalError("The virtual eFuse file " + quoted(path) + " is a directory");
    }
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        throw FatalError("The virtual eFuse file " + quoted(path) + " is not a regular file");
    }
    if (efuse_file_temporaries::is_temporary_name(path.filename().string()) ||
        efuse_file_temporaries::is_temporary_name(target_.filename().string())) {
        throw FatalError("The virtual eFuse file " + quoted(path) +
                         " is named like a temporary file of orvex; choose another name");
    }
    fs::path folder = parent_folder(target_);
    if (!fs::is_directory(folder, ec))
        fail("create", path, fs::exists(folder, ec) ? ENOTDIR : ENOENT);
    check_folder_writable(folder, path);
    if (fs::exists(status)) {
        if (::access(target_.c_str(), R_OK | W_OK) != 0) fail("open", path, errno);
        // The superuser passes access() whatever the mode; a file its owner may not write is
        // meant to stay as it is, for every user.
        if ((status.permissions() & fs::perms::owner_write) == fs::perms::none)
            fail("open", path, EACCES);
    }
    lock_ = EfuseFileLock::hold(target_, path, access);
}

std::vector<std::uint8_t> VirtualEfuseFile::load() {
    std::vector<std::uint8_t> image(image_size_, 0);
    FileDescriptor fd(::open(target_.c_str(), O_RDWR | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno != ENOENT) fail("open", path_, errno);
        save(image);
        return image;
    }
    struct stat file_status {};
    if (::fstat(fd.get(), &file_status) != 0) fail("read", path_, errno);
    const auto size = static_cast<std::size_t>(file_status.st_size);
    if (size != 0 && size != image_size_) {
        const std::string chip = chip_key_.empty() ? "this chip" : "a " + chip_key_ + " chip";
        throw FatalError("The virtual eFuse file " + quoted(path_) + " holds " +
                         std::to_string(size) + " bytes, but the eFuse image of " + chip + " is " +
                         std::to_string(image_size_) +
                         " bytes: it is probably the file of another chip family, or --chip was "
                         "left out. Choose its chip with --chip, or give another file; this one "
                         "was left as it is.");
    }
    std::size_t got = 0;
    while (got < image_size_) {
        ssize_t n = ::read(fd.get(), image.data() + got, image_size_ - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("read", path_, errno);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got < image_size_) append(image);  // the file was empty
    return image;
}

void VirtualEfuseFile::append(std::span<const std::uint8_t> bytes) const {
    DeferredInterrupts deferred;
    FileDescriptor fd(::open(target_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    if (fd.get() < 0) fail("write", path_, errno);
    if (int err = write_all(fd.get(), bytes)) fail("write", path_, err);
    if (::fsync(fd.get()) != 0) fail("write", path_, errno);
    if (int err = fd.close()) fail("write", path_, err);
}

void VirtualEfuseFile::save(std::span<const std::uint8_t> image) const {
    // From here until the rename or the removal of the temporary file an interrupt waits, so
    // the file is the old image or the new one and no temporary file stays.
    DeferredInterrupts deferred;
    fs::path folder = parent_folder(target_);
    std::string temp =
        (folder / efuse_file_temporaries::save_template(target_.filename().string())).string();
    FileDescriptor fd(::mkstemp(temp.data()));
    if (fd.get() < 0) fail("write", path_, errno);
    auto give_up = [&](int err) {
        ::unlink(temp.c_str());
        fail("write", path_, err);
    };
    // The new file keeps the permissions and owner of the one it replaces.
    struct stat old {};
    if (::stat(target_.c_str(), &old) == 0) {
        if (::fchmod(fd.get(), old.st_mode & 07777) != 0) give_up(errno);
        if (::fchown(fd.get(), old.st_uid, old.st_gid) != 0) {
            // Only a privileged process may hand a file to another owner; keep ours then.
        }
    } else if (::fchmod(fd.get(), 0644) != 0) {
        give_up(errno);
    }
    const bool flushed = durability_ == Durability::flushed;
    if (int err = write_all(fd.get(), image)) give_up(err);
    if (flushed && ::fsync(fd.get()) != 0) give_up(errno);
    if (int err = fd.close()) give_up(err);
    if (rename_retrying(temp.c_str(), target_.c_str()) != 0) give_up(errno);
    if (!flushed) return;
    // Make the rename itself durable.
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
}

}  // namespace orvex
