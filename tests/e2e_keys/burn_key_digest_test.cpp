// burn-key-digest on the key-purpose chips through the built program: digests computed by openssl
// in the test, every digest computed before anything is staged, the help and the parser's choice.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/openssl_keys.h"
#include "support/virtual_chip_runs.h"

namespace orvex {
namespace {

using testing::Chip;
using testing::fatal;
using testing::has_line;
using testing::ProgramRun;
using testing::shown;

// The RSA pairs are made once for the suite, because generating 3072-bit keys is slow. The tests
// share the directory and take paths and digests from it, so a test that changed a file there
// would change what later tests see.
class DigestKeys : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir = std::make_unique<KeyDir>();
        for (const char* name : {"a", "b"}) {
            const std::string n = name;
            // The public half is derived only if genpkey succeeded. For "a" this leaves a.pem and
            // a_pub.pem.
            dir->run("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:3072 -out " + n +
                     ".pem 2>/dev/null && openssl pkey -in " + n + ".pem -pubout -out " + n +
                     "_pub.pem");
        }
        // The file exists but holds no PEM key, so a refusal comes from its contents and not from
        // a path that cannot be opened.
        dir->run("printf 'not a key\\n' > garbage.pem");
    }
    static void TearDownTestSuite() { dir.reset(); }

    // The expected value comes from openssl and not from the program under test. The bytes become
    // a string because the tests slice and show keys as strings.
    static std::string digest(const std::string& file) {
        const std::vector<std::uint8_t> d = dir->openssl_digest(file, true);
        return {d.begin(), d.end()};
    }

    static std::unique_ptr<KeyDir> dir;
};
std::unique_ptr<KeyDir> DigestKeys::dir;

TEST_F(DigestKeys, DigestsGoUnreversedIntoTheirBlocksWithWriteProtectionOnly) {
    for (const char* key : {"sorvin", "cadrel"}) {
        SCOPED_TRACE(key);
        Chip chip(key);
        const ProgramRun r = chip.burn({"burn-key-digest", "BLOCK_KEY0", dir->path("a_pub.pem"),
                                        "SECURE_BOOT_DIGEST0", "BLOCK_KEY1", dir->path("b_pub.pem"),
                                        "SECURE_BOOT_DIGEST1", "--show-sensitive-info"});
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        // The bytes can be compared here because --show-sensitive-info is given; without it the
        // same line is masked.
        EXPECT_TRUE(has_line(r.out, " - BLOCK_KEY0 -> [" + shown(digest("a_pub.pem")) + "]"))
            << r.out;
        // A digest has to stay readable, which also lets the next lines compare the block
        // contents.
        EXPECT_EQ(r.out.find("Disabling read"), std::string::npos);
        EXPECT_EQ(chip.value("BLOCK_KEY0"), shown(digest("a_pub.pem")));
        EXPECT_EQ(chip.value("BLOCK_KEY1"), shown(digest("b_pub.pem")));
        EXPECT_EQ(chip.value("KEY_PURPOSE_0"), "SECURE_BOOT_DIGEST0");
        EXPECT_EQ(chip.value("KEY_PURPOSE_1"), "SECURE_BOOT_DIGEST1");
    }
}

TEST_F(DigestKeys, WithoutWriteProtectionTheBlockStaysWriteable) {
    Chip chip("bramik");
    const ProgramRun r =
        chip.burn({"burn-key-digest", "BLOCK_KEY2", dir->path("a_pub.pem"), "CUSTOM_DIGEST_MAX",
                   "--no-write-protect", "--no-read-protect"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    // Matching the first two masked bytes is enough to show that the digest is hidden without
    // --show-sensitive-info.
    EXPECT_NE(r.out.find(" - BLOCK_KEY2 -> [?? ?? "), std::string::npos) << r.out;
    EXPECT_TRUE(has_line(r.out, "Keys will remain writeable (due to --no-write-protect)."));
    EXPECT_TRUE(has_line(r.out, "Keys will remain readable (due to --no-read-protect)."));
    // The purpose is burned as CUSTOM_DIGEST_MAX but reads back under the name CUSTOM_31.
    EXPECT_EQ(chip.value("KEY_PURPOSE_2"), "CUSTOM_31");
    EXPECT_EQ(chip.value("BLOCK_KEY2"), shown(digest("a_pub.pem")));
}

TEST_F(DigestKeys, ABadSecondKeyStopsTheCommandBeforeTheFirstDigestIsStaged) {
    Chip chip("dovrin");
    const std::string before = chip.file_bytes();
    // The good key stands first on purpose: if keys were handled one at a time, its digest would
    // be staged and the heading printed before garbage.pem failed.
    const ProgramRun r =
        chip.burn({"burn-key-digest", "BLOCK_KEY0", dir->path("a_pub.pem"), "SECURE_BOOT_DIGEST0",
                   "BLOCK_KEY1", dir->path("garbage.pem"), "SECURE_BOOT_DIGEST1"});
    EXPECT_EQ(r.code, 2) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find("A fatal error occurred: "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Burn keys to blocks:"), std::string::npos) << r.out;
    EXPECT_EQ(chip.file_bytes(), before);
}

TEST_F(DigestKeys, OnlyDigestPurposesAreListedAndAccepted) {
    for (const char* key : {"pellix", "ulvar"}) {
        SCOPED_TRACE(key);
        Chip chip(key);
        const ProgramRun help = chip.run({"burn-key-digest", "--help"});
        EXPECT_EQ(help.code, 0);
        EXPECT_NE(help.out.find("SECURE_BOOT_DIGEST2"), std::string::npos) << help.out;
        EXPECT_EQ(help.out.find("XTS_AES_128_KEY"), std::string::npos) << help.out;
        // Block and key file are valid here, so the purpose is the one thing left to refuse.
        const ProgramRun r =
            chip.burn({"burn-key-digest", "BLOCK_KEY0", dir->path("a_pub.pem"), "XTS_AES_128_KEY"});
        EXPECT_EQ(r.code, 2);
        EXPECT_NE((r.out + r.err).find("'XTS_AES_128_KEY' is not one of"), std::string::npos);
    }
}

}  // namespace
}  // namespace orvex
