// burn-key and burn-key-digest of the two chips without key-purpose fields, through the built
// program: the half-block chip ROSTIK and the classic chip LUMET.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "support/openssl_keys.h"
#include "support/virtual_chip_runs.h"

namespace orvex {
namespace {

using testing::Chip;
using testing::fatal;
using testing::has_line;
using testing::in_order;
using testing::ProgramRun;
using testing::shown;

// Gives `n` bytes counting up from `first`. They are distinct for n up to 256, so a mistaken half
// or byte order shows. bytes_from(16, 0x10) is 0x10 to 0x1f.
std::string bytes_from(std::size_t n, int first) {
    std::string key;
    for (std::size_t i = 0; i < n; ++i) key += static_cast<char>(first + static_cast<int>(i));
    return key;
}
// The order expected in the block for a reversed key; the caller's string is left as it was.
std::string reversed(std::string bytes) {
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
}
std::string masked(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += i == 0 ? "??" : " ??";
    return out;
}

// Holds one EC and one RSA key pair, made once for the suite. The half-block chip's digest test
// uses the EC key and the classic chip's test the RSA key, so both kinds of public key are
// covered.
class PublicKeys : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir = std::make_unique<KeyDir>();
        dir->run(
            "openssl ecparam -name prime256v1 -genkey -noout -out ec.pem && "
            "openssl pkey -in ec.pem -pubout -out ec_pub.pem");
        dir->run(
            "openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:3072 -out rsa.pem "
            "2>/dev/null && openssl pkey -in rsa.pem -pubout -out rsa_pub.pem");
    }
    static void TearDownTestSuite() { dir.reset(); }
    // Computed by openssl and not by the program, so the two can be compared. The result is the
    // whole digest; the half-block test cuts it itself.
    static std::string digest(const std::string& file) {
        const std::vector<std::uint8_t> d = dir->openssl_digest(file, true);
        return {d.begin(), d.end()};
    }
    // Set for the duration of the suite and null outside it.
    static std::unique_ptr<KeyDir> dir;
};
std::unique_ptr<KeyDir> PublicKeys::dir;

TEST(HalfBlockKeys, WholeBlockKeySetsTheKeyLengthAndBothReadProtections) {
    Chip chip("rostik");
    const std::string key = bytes_from(32, 1);
    const ProgramRun r = chip.burn({"burn-key", "BLOCK_KEY0", chip.data_file("k.bin", key),
                                    "XTS_AES_128_KEY", "--show-sensitive-info"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(in_order(r.out, {" - BLOCK_KEY0 -> [" + shown(reversed(key)) + "]",
                                 "\tReversing byte order for AES-XTS hardware peripheral...",
                                 "\tXTS_KEY_LENGTH_256 -> 1", "\tDisabling read to key block...",
                                 "\tDisabling write to key block...", "Successful."}))
        << r.out;
    EXPECT_EQ(chip.value("XTS_KEY_LENGTH_256"), "256 bits (whole BLOCK_KEY0)");
    // RD_DIS has one bit for each half of the block. A key over the whole block must set both,
    // 0b11 = 3; with one bit missing, half of the key would remain readable.
    EXPECT_EQ(chip.value("RD_DIS"), "3");
    EXPECT_EQ(chip.value("BLOCK_KEY0"), masked(32));
}

// The block is shared by a 16-byte key in the low half and a digest in the high half. Which of
// them comes first on the command line must not change where they land, so the same expectations
// are used for both orders.
TEST(HalfBlockKeys, AKeyAndADigestShareTheBlockInEitherOrder) {
    for (const bool key_first : {true, false}) {
        SCOPED_TRACE(key_first);
        Chip chip("rostik");
        const std::string key = bytes_from(16, 0x10);
        // The full 32 bytes are given although half a block has room for 16. The first 16, 0x80 to
        // 0x8f, are kept and the rest is dropped, which the program has to announce.
        const std::string hash = bytes_from(32, 0x80);
        std::vector<std::string> lower = {"BLOCK_KEY0", chip.data_file("low.bin", key),
                                          "XTS_AES_128_KEY_DERIVED_FROM_128_EFUSE_BITS"};
        std::vector<std::string> upper = {"BLOCK_KEY0", chip.data_file("hash.bin", hash),
                                          "SECURE_BOOT_DIGEST"};
        std::vector<std::string> command = {"burn-key"};
        // Walks over pointers to the two groups, so the loop body is the same and just the order
        // of the arguments changes.
        for (const auto* group :
             key_first ? std::vector{&lower, &upper} : std::vector{&upper, &lower}) {
            command.insert(command.end(), group->begin(), group->end());
        }
        // The second round also leaves out read protection, so that the low half can be compared
        // byte by byte. The first round shows instead that the key is hidden.
        if (!key_first) command.push_back("--no-read-protect");
        const ProgramRun r = chip.burn(command);
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        EXPECT_TRUE(has_line(r.out,
                             "\tProgramming only left-most 128-bits from SHA256 hash of public "
                             "key to highest 128-bits of BLOCK KEY0"));
        // The digest half is not reversed and stays readable in both rounds, even when the key
        // beside it is read-protected.
        EXPECT_EQ(chip.value("BLOCK_KEY0_HI_128"), shown(hash.substr(0, 16)));
        EXPECT_EQ(chip.value("BLOCK_KEY0_LOW_128"), key_first ? masked(16) : shown(reversed(key)));
        // Bit 0 belongs to the low half. A value of 3 here would mean that the digest had been
        // hidden together with the key.
        EXPECT_EQ(chip.value("RD_DIS"), key_first ? "1" : "0");
        EXPECT_EQ(chip.value("XTS_KEY_LENGTH_256"), "128 bits (low half of BLOCK_KEY0)");
    }
}

TEST(HalfBlockKeys, RefusedRequestsLeaveTheEfuseFileUnchanged) {
    struct Case {
        std::vector<std::string> groups;  // "FILE:n" stands for an n-byte file
        std::string error;
    };
    // The first three rows pair purposes that cannot share the block, and the error lists them in
    // command order. The next two have a wrong file size: a digest may be 32 or 16 bytes, the
    // half-block key must be 16. The last row has no words at all, so the command is a bare
    // burn-key.
    const std::vector<Case> cases = {
        {{"BLOCK_KEY0", "FILE:32", "SECURE_BOOT_DIGEST", "BLOCK_KEY0", "FILE:32", "USER"},
         "These keypurposes are incompatible ['SECURE_BOOT_DIGEST', 'USER']"},
        {{"BLOCK_KEY0", "FILE:32", "USER", "BLOCK_KEY0", "FILE:32", "XTS_AES_128_KEY"},
         "These keypurposes are incompatible ['USER', 'XTS_AES_128_KEY']"},
        {{"BLOCK_KEY0", "FILE:32", "USER", "BLOCK_KEY0", "FILE:32", "USER"},
         "Found repeated ['USER'] in the name list."},
        {{"BLOCK_KEY0", "FILE:20", "SECURE_BOOT_DIGEST"},
         "Wrong length of this file for SECURE_BOOT_DIGEST. Got 20 (expected 32 or 16)"},
        {{"BLOCK_KEY0", "FILE:32", "XTS_AES_128_KEY_DERIVED_FROM_128_EFUSE_BITS"},
         "Incorrect key file size 32. Key file must be 16 bytes (128 bits) of raw binary key "
         "data."},
        {{}, "burn-key takes one or two keys on this chip (one per half of BLOCK_KEY0), got 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        Chip chip("rostik");
        std::vector<std::string> command = {"burn-key"};
        for (const std::string& word : c.groups) {
            // The file is named after the number of words already in the command, so two files of
            // one command get different names, f2 and f5 in the first row.
            command.push_back(word.rfind("FILE:", 0) == 0
                                  ? chip.data_file("f" + std::to_string(command.size()),
                                                   bytes_from(std::stoul(word.substr(5)), 1))
                                  : word);
        }
        // The snapshot follows the making of the key files and comes directly before the burn.
        const std::string before = chip.file_bytes();
        const ProgramRun r = chip.burn(command);
        EXPECT_EQ(r.code, 2) << r.out << r.err;
        EXPECT_NE((r.out + r.err).find(fatal(c.error)), std::string::npos) << r.out << r.err;
        EXPECT_EQ(chip.file_bytes(), before);
    }
}

TEST_F(PublicKeys, HalfBlockDigestIsTheFirstHalfOfTheDigest) {
    Chip chip("rostik");
    // This chip has a single place for a digest, so the command takes the public key file without
    // a block or purpose.
    const ProgramRun r = chip.burn({"burn-key-digest", dir->path("ec_pub.pem")});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    // That note belongs to burn-key when it is given a 32-byte digest file; here the program
    // computes the digest and must not print it.
    EXPECT_EQ(r.out.find("left-most"), std::string::npos) << r.out;
    // Of the 32 digest bytes, the first 16 are stored, in their original order.
    EXPECT_EQ(chip.value("BLOCK_KEY0_HI_128"), shown(digest("ec_pub.pem").substr(0, 16)));
    EXPECT_EQ(chip.value("RD_DIS"), "0");
}

// flash_encryption and BLOCK1 lead to the same block but are treated differently. The first name
// marks the key as secret, so it is reversed and hidden; the plain block name stores the bytes as
// given and leaves them readable.
TEST(ClassicKeys, TheNameGivenDecidesReversalAndReadProtection) {
    struct Case {
        const char* name;
        // The field the name leads to, used both in the expected output and for reading back.
        const char* field;
        // True where the key must be reversed and read-protected.
        bool secret;
    };
    for (const Case& c : {Case{"flash_encryption", "BLOCK1", true}, Case{"BLOCK1", "BLOCK1", false},
                          Case{"secure_boot_v2", "BLOCK2", false}}) {
        SCOPED_TRACE(c.name);
        Chip chip("lumet");
        const std::string key = bytes_from(32, 0x21);
        const ProgramRun r =
            chip.burn({"burn-key", c.name, chip.data_file("k.bin", key), "--show-sensitive-info"});
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        const std::string staged = c.secret ? reversed(key) : key;
        EXPECT_TRUE(has_line(r.out, " - " + std::string(c.field) + " -> [" + shown(staged) + "]"));
        // Compared with the flag, so that these lines must also be absent for the two names that
        // are not secret.
        EXPECT_EQ(has_line(r.out, "\tReversing the byte order..."), c.secret);
        EXPECT_EQ(has_line(r.out, "\tDisabling read to key block..."), c.secret);
        EXPECT_TRUE(
            in_order(r.out, {"\tDisabling write to key block...", "", "Burn keys in eFuse blocks.",
                             "The key block will be read and write protected (no further "
                             "changes or readback). ",
                             "", "Successful."}))
            << r.out;
        EXPECT_EQ(chip.value(c.field), c.secret ? masked(32) : shown(key));
    }
}

TEST(ClassicKeys, UnprotectedKeyAndThreeQuarterCoding) {
    Chip chip("lumet");
    // With this coding a block holds 24 key bytes in place of 32. It is burned first, since the
    // size check depends on it, and before the snapshot, since it changes the file itself.
    ASSERT_EQ(chip.burn({"burn-efuse", "CODING_SCHEME", "1"}).code, 0);
    const std::string before = chip.file_bytes();
    // A 32-byte key is right for an uncoded chip, so the refusal shows that the expected size
    // follows the coding burned on the chip.
    const ProgramRun too_long =
        chip.burn({"burn-key", "BLOCK3", chip.data_file("long.bin", bytes_from(32, 1))});
    EXPECT_EQ(too_long.code, 2);
    EXPECT_NE((too_long.out + too_long.err)
                  .find(fatal("Incorrect key file size 32. Key file must be 24 bytes "
                              "(192 bits) of raw binary key data.")),
              std::string::npos)
        << too_long.out;
    EXPECT_EQ(chip.file_bytes(), before);

    const std::string key = bytes_from(24, 1);
    // The refusal above left the chip usable, so the same one takes the 24-byte key.
    const ProgramRun r = chip.burn(
        {"burn-key", "flash_encryption", chip.data_file("k.bin", key), "--no-protect-key"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(in_order(r.out, {"Key is left unprotected as per --no-protect-key argument.",
                                 "Burn keys in eFuse blocks.",
                                 "The key block will be left readable and writeable (due to "
                                 "--no-protect-key). "}))
        << r.out;
    // Leaving out the protection does not leave out the reversal: the name flash_encryption still
    // decides the byte order.
    EXPECT_EQ(chip.value("BLOCK1"), shown(reversed(key)));
}

TEST_F(PublicKeys, ClassicDigestNeedsNoCoding) {
    Chip chip("lumet");
    const ProgramRun r = chip.burn({"burn-key-digest", dir->path("rsa_pub.pem")});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(has_line(r.out, "Disabling write to eFuse BLOCK2...")) << r.out;
    // All 32 digest bytes fit into BLOCK2. They are not reversed, and the block is closed to
    // writing but not to reading.
    EXPECT_EQ(chip.value("BLOCK2"), shown(digest("rsa_pub.pem")));

    // A second chip is needed because the first already has a digest in BLOCK2. With the coding
    // set, a block has 24 bytes and could not hold the 32-byte digest.
    Chip coded("lumet");
    ASSERT_EQ(coded.burn({"burn-efuse", "CODING_SCHEME", "1"}).code, 0);
    const ProgramRun refused = coded.burn({"burn-key-digest", dir->path("rsa_pub.pem")});
    EXPECT_EQ(refused.code, 2);
    EXPECT_NE((refused.out + refused.err)
                  .find(fatal("burn-key-digest only works with 'None' coding scheme")),
              std::string::npos)
        << refused.out;
}

}  // namespace
}  // namespace orvex
