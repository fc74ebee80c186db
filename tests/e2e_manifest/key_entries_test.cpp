// Key entries of apply-config through the built program: 512-bit keys beside other keys, public
// keys whose digests are burned, and refusals that never show key bits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_manifest/manifest_runs.h"

namespace orvex {
namespace {

using testing::bytes_from;
using testing::Chip;
using testing::exported;
using testing::has_line;
using testing::ProgramRun;

TEST(ApplyConfigKeys, A512BitKeyTakesASecondBlockNoOtherEntryNames) {
    Chip chip("pellix");
    chip.data_file("user.bin", bytes_from(0x10, 32));
    chip.data_file("a.bin", bytes_from(0x40, 64));
    chip.data_file("b.bin", bytes_from(0x90, 64));
    // burn-key alone would put BLOCK_KEY0's second half into BLOCK_KEY1 and BLOCK_KEY5's into
    // BLOCK_KEY0 (wrapping around), where other entries of the manifest go.
    const std::string manifest =
        "chip: pellix\n"
        "keys:\n"
        "  BLOCK_KEY1:\n    purpose: USER\n    file: user.bin\n"
        "  BLOCK_KEY0:\n    purpose: XTS_AES_256_KEY\n    file: a.bin\n"
        "  BLOCK_KEY5:\n    purpose: XTS_AES_256_KEY\n    file: b.bin\n";
    chip.data_file("m.yaml", manifest);
    const ProgramRun r = chip.burn({"apply-config", "m.yaml"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("key from a.bin, second half into BLOCK_KEY2"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("key from b.bin, second half into BLOCK_KEY3"), std::string::npos)
        << r.out;
    const std::vector<std::pair<std::string, std::string>> purposes = {
        {"KEY_PURPOSE_0", "XTS_AES_256_KEY_1"},
        {"KEY_PURPOSE_1", "USER"},
        {"KEY_PURPOSE_2", "XTS_AES_256_KEY_2"},
        {"KEY_PURPOSE_3", "XTS_AES_256_KEY_2"},
        {"KEY_PURPOSE_4", "USER"},
        {"KEY_PURPOSE_5", "XTS_AES_256_KEY_1"}};
    for (const auto& [field, purpose] : purposes) EXPECT_EQ(chip.value(field), purpose) << field;
    EXPECT_EQ(chip.value("BLOCK_KEY1"), testing::shown(bytes_from(0x10, 32)));

    // Applied again: the halves are where the first apply put them, nothing is burned.
    const std::string before = chip.file_bytes();
    chip.data_file("m.yaml", manifest);
    const ProgramRun again = chip.burn({"apply-config", "m.yaml"});
    EXPECT_EQ(again.code, 0) << again.out << again.err;
    EXPECT_TRUE(
        has_line(again.out, "Nothing to burn: the chip already holds every entry of the manifest."))
        << again.out;
    EXPECT_EQ(chip.file_bytes(), before);
}

// The export of a chip with a secure-boot digest names a public key file; applied with the same
// public key it gives a blank chip the same eFuses.
TEST(ApplyConfigKeys, PublicKeyFileRoundTripsOnEachShape) {
    KeyDir keys;
    testing::make_public_keys(keys);
    struct Case {
        const char* chip;
        std::vector<std::string> burn;
        const char* comment;  // where the export leaves the key file out
    };
    const std::vector<Case> cases = {
        {"sorvin",
         {"burn-key-digest", "BLOCK_KEY2", keys.path("rsa_pub.pem"), "SECURE_BOOT_DIGEST1"},
         "    # public_key_file: KEY_FILE  (key bytes are never exported)"},
        {"rostik",
         {"burn-key-digest", keys.path("ec_pub.pem")},
         "    # public_key_file: KEY_FILE  (key bytes are never exported)"},
        {"lumet",
         {"burn-key-digest", keys.path("rsa_pub.pem")},
         "    # file: KEY_FILE or public_key_file: KEY_FILE  (key bytes are never exported)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chip);
        Chip source(c.chip);
        source.burned(c.burn);
        std::string manifest = exported(source);
        const auto at = manifest.find(c.comment);
        ASSERT_NE(at, std::string::npos) << manifest;
        manifest.replace(at, std::string(c.comment).size(),
                         "    public_key_file: " + c.burn[c.burn.size() == 2 ? 1 : 2]);

        Chip target(c.chip);
        target.data_file("m.yaml", manifest);
        const ProgramRun applied = target.burn({"apply-config", "m.yaml"});
        ASSERT_EQ(applied.code, 0) << applied.out << applied.err;
        EXPECT_EQ(target.file_bytes(), source.file_bytes());
        const std::string reexported = exported(target);
        target.data_file("m.yaml", manifest);
        const ProgramRun again = target.burn({"apply-config", "m.yaml"});
        EXPECT_EQ(again.code, 0) << again.out << again.err;
        EXPECT_NE(again.out.find("Nothing to burn"), std::string::npos) << again.out;
        EXPECT_EQ(reexported, exported(source));
    }
}

TEST(ApplyConfigKeys, ARefusedKeyNeverShowsItsBits) {
    Chip chip("sorvin");
    const std::string old_key = chip.data_file("old.bin", std::string(32, '\x0f'));
    chip.burned({"burn-key", "BLOCK_KEY0", old_key, "USER", "--no-write-protect"});
    chip.data_file("new.bin", std::string(32, '\xf0'));
    chip.data_file("m.yaml",
                   "chip: sorvin\nkeys:\n  BLOCK_KEY0:\n    purpose: USER\n    file: new.bin\n");
    const std::string before = chip.file_bytes();
    const ProgramRun r = chip.burn({"apply-config", "m.yaml"});
    EXPECT_EQ(r.code, 2) << r.out << r.err;
    EXPECT_TRUE(has_line(r.out,
                         "  line 3: BLOCK_KEY0: BLOCK_KEY0 already holds a key (purpose USER, "
                         "readable, writeable): writing another value over it would spoil that "
                         "key. New value contains some bits that cannot be cleared"))
        << r.out;
    EXPECT_EQ((r.out + r.err).find("value will be"), std::string::npos) << r.out << r.err;
    EXPECT_EQ((r.out + r.err).find("ffff"), std::string::npos) << r.out << r.err;
    EXPECT_EQ(chip.file_bytes(), before);
}

}  // namespace
}  // namespace orvex
