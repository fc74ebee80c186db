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

// The keys are made once for the whole suite and shared through the static directory, because
// generating RSA-3072 keys is slow. The tests must only read these files, since a changed one
// would affect the tests that run later.
class DigestKeys : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir = std::make_unique<KeyDir>();
        // For "a" this writes the private key a.pem and its public half a_pub.pem. Two different
        // keys are needed so that digests landing in swapped blocks would be noticed.
        for (const char* name : {"a", "b"}) {
            const std::string n = name;
            dir->run("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:3072 -out " + n +
                     ".pem 2>/dev/null && openssl pkey -in " + n + ".pem -pubout -out " + n +
                     "_pub.pem");
        }
        // The doubled backslash reaches the shell as \n, which printf turns into a newline. The
        // file exists and can be read, so a command that is given it fails on its content.
        dir->run("printf 'not a key\\n' > garbage.pem");
        dir->run(
            "openssl ecparam -name prime256v1 -genkey -noout -out ec.pem 2>/dev/null && openssl ec "
            "-in ec.pem -pubout -out ec_pub.pem 2>/dev/null");
    }
    // Releases the directory when the suite ends, rather than leaving it to the destruction of
    // statics at program exit.
    static void TearDownTestSuite() { dir.reset(); }

    // Turns the digest that openssl computes into a string, the form that shown() is given for the
    // expected block contents. The expectation thus does not come from the program under test.
    static std::string digest(const std::string& file) {
        const std::vector<std::uint8_t> d = dir->openssl_digest(file, true);
        return {d.begin(), d.end()};
    }

    static std::unique_ptr<KeyDir> dir;
};
std::unique_ptr<KeyDir> DigestKeys::dir;

// The expected values are the digests in openssl's byte order, so a reversal like the one burn-key
// applies to AES keys would fail here.
TEST_F(DigestKeys, DigestsGoUnreversedIntoTheirBlocksWithWriteProtectionOnly) {
    for (const char* key : {"sorvin", "cadrel"}) {
        SCOPED_TRACE(key);
        Chip chip(key);
        const ProgramRun r = chip.burn({"burn-key-digest", "BLOCK_KEY0", dir->path("a_pub.pem"),
                                        "SECURE_BOOT_DIGEST0", "BLOCK_KEY1", dir->path("b_pub.pem"),
                                        "SECURE_BOOT_DIGEST1", "--show-sensitive-info"});
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        EXPECT_TRUE(has_line(r.out, " - BLOCK_KEY0 -> [" + shown(digest("a_pub.pem")) + "]"))
            << r.out;
        // A read-protected block would read as masked in the next run, so the two block checks
        // below also prove that the digests stay readable.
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
    // The digest is masked in the output although the block stays readable. Masking depends on
    // --show-sensitive-info and not on the protection, as the last check shows by reading the real
    // bytes.
    EXPECT_NE(r.out.find(" - BLOCK_KEY2 -> [?? ?? "), std::string::npos) << r.out;
    EXPECT_TRUE(has_line(r.out, "Keys will remain writeable (due to --no-write-protect)."));
    EXPECT_TRUE(has_line(r.out, "Keys will remain readable (due to --no-read-protect)."));
    // The purpose is given under one name and reads back under another: CUSTOM_DIGEST_MAX is shown
    // as CUSTOM_31.
    EXPECT_EQ(chip.value("KEY_PURPOSE_2"), "CUSTOM_31");
    EXPECT_EQ(chip.value("BLOCK_KEY2"), shown(digest("a_pub.pem")));
}

TEST_F(DigestKeys, ABadSecondKeyStopsTheCommandBeforeTheFirstDigestIsStaged) {
    Chip chip("dovrin");
    const std::string before = chip.file_bytes();
    // The first group is valid on its own. If groups were handled one at a time, its digest would
    // already be staged when the second file turned out to be no key.
    const ProgramRun r =
        chip.burn({"burn-key-digest", "BLOCK_KEY0", dir->path("a_pub.pem"), "SECURE_BOOT_DIGEST0",
                   "BLOCK_KEY1", dir->path("garbage.pem"), "SECURE_BOOT_DIGEST1"});
    EXPECT_EQ(r.code, 2) << r.out << r.err;
    // Only the start of the message is checked, in both streams together, so the reason given for
    // the unreadable key may change freely.
    EXPECT_NE((r.out + r.err).find("A fatal error occurred: "), std::string::npos) << r.out;
    // This heading opens the staging step, so its absence shows that the command stopped before
    // it.
    EXPECT_EQ(r.out.find("Burn keys to blocks:"), std::string::npos) << r.out;
    EXPECT_EQ(chip.file_bytes(), before);
}

// XTS_AES_128_KEY is a purpose that burn-key takes, so this tells the two commands' lists apart.
// Help and parser are both checked, as a purpose hidden in one could still be accepted by the
// other.
TEST_F(DigestKeys, OnlyDigestPurposesAreListedAndAccepted) {
    for (const char* key : {"pellix", "ulvar"}) {
        SCOPED_TRACE(key);
        Chip chip(key);
        const ProgramRun help = chip.run({"burn-key-digest", "--help"});
        EXPECT_EQ(help.code, 0);
        EXPECT_NE(help.out.find("SECURE_BOOT_DIGEST2"), std::string::npos) << help.out;
        EXPECT_EQ(help.out.find("XTS_AES_128_KEY"), std::string::npos) << help.out;
        const ProgramRun r =
            chip.burn({"burn-key-digest", "BLOCK_KEY0", dir->path("a_pub.pem"), "XTS_AES_128_KEY"});
        EXPECT_EQ(r.code, 2);
        EXPECT_NE((r.out + r.err).find("'XTS_AES_128_KEY' is not one of"), std::string::npos);
    }
}

// The help keeps the chip's own text and adds the keys the digest takes; what it adds is true:
// each chip takes an RSA-3072 key and an ECDSA one.
TEST_F(DigestKeys, TheHelpTellsWhichKeysAreTakenAndEachIsTaken) {
    const std::string forms =
        "The key file may hold an RSA public key (of any length, such as RSA-3072) or an ECDSA "
        "public key (P-192, P-256 or P-384) in PEM form, or a private key of either kind, whose "
        "public part is used.";
    // The command line differs by chip: sorvin takes a block before the key file and a purpose
    // after it, while rostik and lumet take the key file alone and leave both lists empty.
    struct Case {
        const char* chip;
        std::string own_text;
        std::vector<std::string> before_file, after_file;
    };
    for (const Case& c : {
             Case{"sorvin",
                  "Parse a RSA public key and burn the digest to key eFuse block.",
                  {"BLOCK_KEY0"},
                  {"SECURE_BOOT_DIGEST0"}},
             Case{"rostik",
                  "Parse an ECDSA public key and burn the digest to higher 128-bits of "
                  "BLOCK_KEY0. KEYFILE is in PEM format.",
                  {},
                  {}},
             Case{
                 "lumet",
                 "Parse a RSA public key and burn the digest to eFuse for use with Secure Boot V2.",
                 {},
                 {}},
         }) {
        SCOPED_TRACE(c.chip);
        Chip chip(c.chip);
        const ProgramRun help = chip.run({"burn-key-digest", "--help"});
        ASSERT_EQ(help.code, 0) << help.err;
        std::string text;  // the help's words joined by single blanks, as it wraps them
        // Each run of blanks and newlines becomes one blank, and leading ones are dropped, so
        // "public\n      key" becomes "public key". The check then does not depend on where the
        // help wraps. The test for an empty text comes first because back() needs at least one
        // character.
        for (const char ch : help.out) {
            if (ch != ' ' && ch != '\n') {
                text += ch;
            } else if (!text.empty() && text.back() != ' ') {
                text += ' ';
            }
        }
        // One search for both parts also proves that the added text directly follows the chip's
        // own.
        EXPECT_NE(text.find(c.own_text + " " + forms), std::string::npos) << help.out;

        // An RSA public key, an ECDSA public key and an ECDSA private key, to cover the promise
        // about either kind and about private files. The dry run burns nothing, so all three can
        // be tried on the same chip and block.
        for (const char* key : {"a_pub.pem", "ec_pub.pem", "ec.pem"}) {
            std::vector<std::string> command = {"--dry-run", "burn-key-digest"};
            command.insert(command.end(), c.before_file.begin(), c.before_file.end());
            command.push_back(dir->path(key));
            command.insert(command.end(), c.after_file.begin(), c.after_file.end());
            const ProgramRun r = chip.burn(command);
            EXPECT_EQ(r.code, 0) << key << "\n" << r.out << r.err;
        }
    }
}

}  // namespace
}  // namespace orvex
