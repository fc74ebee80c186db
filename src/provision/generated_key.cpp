/*
 * Creates and destroys key buffers that each own a private memory mapping. Both factories go
 * through allocate, then fill the buffer and compute its fingerprint last, so an object that
 * reaches a caller has contents and fingerprint that agree. Ownership moves with the object, and
 * release is the one place that wipes, unlocks and unmaps, reached from the destructor and from
 * move assignment.
 */
#include "provision/generated_key.h"

#include <sys/mman.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "core/fatal_error.h"
#include "provision/attempt_record.h"

namespace orvex::provision {
namespace {

// Fills `out` from the kernel's random source; getrandom waits until the source is seeded.
void fill_random(std::uint8_t* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = getrandom(out + done, size - done, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw FatalError(std::string("The system's random source failed: ") +
                             std::strerror(errno));
        }
        // getrandom may return fewer bytes than asked for, so the loop goes on from the first
        // unfilled byte: 400 bytes wanted and 256 delivered leaves a second call for 144.
        done += static_cast<std::size_t>(got);
    }
}

}  // namespace

std::string key_fingerprint(std::span<const std::uint8_t> key) {
    return sha256_hex({reinterpret_cast<const char*>(key.data()), key.size()});
}

GeneratedKey GeneratedKey::generate(std::size_t size) {
    GeneratedKey key = allocate(size);
    fill_random(key.data_, size);  // `key` releases the mapping if this throws
    key.fingerprint_ = key_fingerprint(key.bytes());
    return key;
}

GeneratedKey GeneratedKey::holding(std::span<const std::uint8_t> bytes) {
    GeneratedKey key = allocate(bytes.size());
    std::memcpy(key.data_, bytes.data(), bytes.size());
    key.fingerprint_ = key_fingerprint(key.bytes());
    return key;
}

GeneratedKey GeneratedKey::allocate(std::size_t size) {
    if (size == 0) throw FatalError("A generated key needs at least one byte");
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    GeneratedKey key;
    // Rounded up to whole pages, since mlock and madvise work on pages: with 4096-byte pages, 32
    // bytes map 4096 and 4097 bytes map 8192.
    key.mapped_ = (size + page - 1) / page * page;
    // A mapping of its own, so that locking and the dump and fork advice cover the key alone.
    void* memory =
        mmap(nullptr, key.mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        throw FatalError(std::string("No memory for a generated key: ") + std::strerror(errno));
    }
    key.data_ = static_cast<std::uint8_t*>(memory);
    key.size_ = size;
    // A refused lock is recorded, not thrown, so the key is still made and callers can ask
    // locked().
    key.locked_ = mlock(memory, key.mapped_) == 0;
    madvise(memory, key.mapped_, MADV_DONTDUMP);
    madvise(memory, key.mapped_, MADV_WIPEONFORK);
    return key;
}

GeneratedKey::GeneratedKey(GeneratedKey&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)),
      locked_(std::exchange(other.locked_, false)),
      fingerprint_(std::move(other.fingerprint_)) {}

GeneratedKey& GeneratedKey::operator=(GeneratedKey&& other) noexcept {
    if (this != &other) {
        // The old mapping must go before data_ and mapped_ are overwritten, as they are the only
        // record of where it lies.
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
        locked_ = std::exchange(other.locked_, false);
        fingerprint_ = std::move(other.fingerprint_);
    }
    return *this;
}

GeneratedKey::~GeneratedKey() {
    release();
}

void GeneratedKey::release() noexcept {
    if (data_ == nullptr) return;
    // explicit_bzero is never left out by the compiler, though the memory is not read again.
    explicit_bzero(data_, mapped_);
    // The wipe comes first: once unlocked, the pages could be swapped out with the key still in
    // them.
    if (locked_) munlock(data_, mapped_);
    munmap(data_, mapped_);
    data_ = nullptr;
    size_ = mapped_ = 0;
    locked_ = false;
}

}  // namespace orvex::provision
