/*
 * Checks the memory that holds a generated key as well as its value: the fingerprint, the guards
 * on its pages, and what a move leaves behind. The guards are read from the kernel's own view in
 * /proc/self/smaps through mapping_flags, so these tests need Linux. The same helper later shows
 * that a replaced key's mapping is gone.
 */
#include "provision/generated_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace orvex::provision {
namespace {

// The VmFlags line of the mapping that holds `address`, from /proc/self/smaps.
std::string mapping_flags(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t start = 0, end = 0;
        char dash = 0;
        std::istringstream head(line);
        // Only a mapping's header line, such as "7f10-7f20 rw-p", parses as hex, dash, hex. The
        // attribute lines below it fail the test and leave `inside` as the header set it, until
        // the next header.
        if (head >> std::hex >> start >> dash >> end && dash == '-') {
            inside = start <= at && at < end;
        }
        if (inside && line.starts_with("VmFlags:")) return line;
    }
    return "";
}

TEST(GeneratedKey, FingerprintIsTheSha256OfTheBytes) {
    // The SHA-256 test vector of FIPS 180-2 ("abc").
    const std::uint8_t abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(key_fingerprint(abc),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    const GeneratedKey key = GeneratedKey::generate(64);
    ASSERT_EQ(key.size(), 64u);
    EXPECT_EQ(key.fingerprint(), key_fingerprint(key.bytes()));
    EXPECT_EQ(key.fingerprint().size(), 64u);
}

TEST(GeneratedKey, EveryKeyIsNewAndNotBlank) {
    const GeneratedKey a = GeneratedKey::generate(32);
    const GeneratedKey b = GeneratedKey::generate(32);
    EXPECT_NE(a.fingerprint(), b.fingerprint());
    const std::uint8_t zeros[32] = {};
    EXPECT_NE(a.fingerprint(), key_fingerprint(zeros));
    EXPECT_THROW(GeneratedKey::generate(0), std::exception);
}

// A new key, and one taken back from where an earlier attempt burned it, in the same memory.
TEST(GeneratedKey, MemoryIsLockedKeptOutOfDumpsAndForks) {
    const std::uint8_t earlier[32] = {0x5a, 0x01, 0x02, 0x03};
    const GeneratedKey held = GeneratedKey::holding(earlier);
    EXPECT_TRUE(std::equal(held.bytes().begin(), held.bytes().end(), std::begin(earlier),
                           std::end(earlier)));
    // The key must be a copy in its own guarded memory, not a view of the caller's array.
    EXPECT_NE(held.bytes().data(), earlier);
    EXPECT_EQ(held.fingerprint(), key_fingerprint(earlier));
    auto expect_guarded = [](const GeneratedKey& key) {
        const std::string flags = mapping_flags(key.bytes().data());
        ASSERT_FALSE(flags.empty()) << "no mapping holds the key";
        EXPECT_NE(flags.find(" dd"), std::string::npos) << flags;  // MADV_DONTDUMP
        EXPECT_NE(flags.find(" wf"), std::string::npos) << flags;  // MADV_WIPEONFORK
#ifndef __SANITIZE_ADDRESS__  // AddressSanitizer turns mlock into a no-op that succeeds
        // Locking can be refused, for instance by the process's memory limit, so the flag is
        // required only when the key reports that it is locked.
        if (key.locked()) {
            EXPECT_NE(flags.find(" lo"), std::string::npos) << flags;
        }
#endif
    };
    expect_guarded(GeneratedKey::generate(32));
    expect_guarded(held);
}

TEST(GeneratedKey, MovingHandsOverTheOneCopy) {
    GeneratedKey first = GeneratedKey::generate(32);
    // The address is noted before the move: finding it again in `second` shows that the bytes were
    // handed over and not copied.
    const std::uint8_t* bytes = first.bytes().data();
    const std::string fingerprint = first.fingerprint();
    GeneratedKey second = std::move(first);
    EXPECT_EQ(second.bytes().data(), bytes);
    EXPECT_EQ(second.fingerprint(), fingerprint);
    EXPECT_TRUE(first.bytes().empty());  // NOLINT(bugprone-use-after-move): what is left
    // The 16-byte key is made while `second` still holds the old mapping, so it cannot land at the
    // old address and confuse the last check.
    first = GeneratedKey::generate(16);
    second = std::move(first);
    EXPECT_EQ(second.size(), 16u);
    // An unmapped address gives "", which has no " dd" either.
    EXPECT_TRUE(mapping_flags(bytes).find(" dd") == std::string::npos)
        << "the first key's mapping is still there";
}

}  // namespace
}  // namespace orvex::provision
