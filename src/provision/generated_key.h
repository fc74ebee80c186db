#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// A key made for one board: random bytes that exist only in this process's memory, for as long as
// the object lives. The memory is locked where the system allows (so it is not swapped out),
// left out of core dumps and of forked children, and wiped before it is given back. The bytes
// are handed out as a view only; what the record keeps is the fingerprint.
namespace orvex::provision {

class GeneratedKey {
  public:
    // `size` bytes from the operating system's random source. FatalError when the source or the
    // memory fails (never a weaker key).
    static GeneratedKey generate(std::size_t size);
    // A key generated earlier, copied into memory of the same kind (a key taken back from the
    // block an attempt that was cut burned it into). The caller wipes `bytes`.
    static GeneratedKey holding(std::span<const std::uint8_t> bytes);

    GeneratedKey(GeneratedKey&& other) noexcept;
    GeneratedKey& operator=(GeneratedKey&& other) noexcept;
    GeneratedKey(const GeneratedKey&) = delete;
    GeneratedKey& operator=(const GeneratedKey&) = delete;
    ~GeneratedKey();

    std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
    std::size_t size() const { return size_; }
    // SHA-256 of the bytes, 64 lower-case hexadecimal digits.
    const std::string& fingerprint() const { return fingerprint_; }
    // Whether the system let the memory be locked (a limit on locked memory can refuse it).
    bool locked() const { return locked_; }

  private:
    GeneratedKey() = default;
    // Memory of its own for `size` bytes, locked where allowed, out of dumps and forked children.
    static GeneratedKey allocate(std::size_t size);
    void release() noexcept;

    std::uint8_t* data_ = nullptr;  // the start of a private mapping of `mapped_` bytes
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;
    bool locked_ = false;
    std::string fingerprint_;
};

// SHA-256 of key bytes as a fingerprint: 64 lower-case hexadecimal digits.
std::string key_fingerprint(std::span<const std::uint8_t> key);

}  // namespace orvex::provision
