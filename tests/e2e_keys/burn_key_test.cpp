// burn-key on the key-purpose chips through the built program on virtual chips: the bytes,
// purposes and protections the next run reads, what the command shows, and that a refused key
// leaves the eFuse file exactly as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "support/openssl_keys.h"
#include "support/virtual_chip_runs.h"

namespace orvex {
namespace {

using testing::Chip;
using testing::fatal;
using testing::has_line;
using testing::ProgramRun;
using testing::shown;

// `n` key bytes counting up from `first`.
std::string key_bytes(std::size_t n, int first = 1) {
    std::string key;
    // key_bytes(32) gives 01 to 20 in hex and key_bytes(32, 0x40) gives 40 to 5f. All bytes of
    // such a key differ, so a reversed, shifted or swapped key cannot pass for the right one.
    for (std::size_t i = 0; i < n; ++i) key += static_cast<char>(first + static_cast<int>(i));
    return key;
}
// Takes its argument by value, so the caller's key stays in file order and can be compared both
// ways.
std::string reversed(std::string bytes) {
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
}
std::string as_text(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}
std::string masked(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += i == 0 ? "??" : " ??";
    return out;
}
// "R/W", "R/-", "-/W" or "-/-" of a field as the summary table shows it (after the value, which
// may stand on the lines below the field's name).
std::string access(const Chip& chip, const std::string& field) {
    const ProgramRun r = chip.run({"summary", field});
    // The newline ties the name to the start of a line, and " (BLOCK" ends it, so that a search
    // for KEY_PURPOSE_0 does not stop at KEY_PURPOSE_0_H.
    const auto at = r.out.find("\n" + field + " (BLOCK");
    // An empty result equals none of the four access texts, so a field missing from the summary
    // fails the caller's comparison instead of throwing from substr.
    if (at == std::string::npos) return "";
    std::smatch match;
    // The match refers to characters inside this string, so it must be a named variable that lives
    // until the result is copied out. The search starts at the field's own name, and therefore
    // skips the access of the fields above it.
    const std::string rest = r.out.substr(at);
    if (!std::regex_search(rest, match, std::regex(R"( ([R-]/[W-]) )"))) return "";
    return match[1];
}

// Keys made by openssl once for all tests.
class Keys : public ::testing::Test {
  protected:
    // One key for each curve, so that the tests can pair a purpose with the right key as well as
    // with a wrong one.
    static void SetUpTestSuite() {
        dir = std::make_unique<KeyDir>();
        dir->run("openssl ecparam -name prime192v1 -genkey -noout -out p192.pem");
        dir->run("openssl ecparam -name prime256v1 -genkey -noout -out p256.pem");
        dir->run("openssl ecparam -name secp384r1 -genkey -noout -out p384.pem");
    }
    static void TearDownTestSuite() { dir.reset(); }

    // The private key as openssl writes it, `bytes` long (leading zeros added).
    static std::string private_key(const std::string& file, std::size_t bytes) {
        // The octets may be shorter than the curve's size: 47 octets with `bytes` 48 get one zero
        // in front. They must not be longer, since the difference is unsigned and would wrap to a
        // huge count.
        std::string octets = as_text(dir->openssl_private_octets(file));
        return std::string(bytes - octets.size(), '\0') + octets;
    }

    static std::unique_ptr<KeyDir> dir;
};
std::unique_ptr<KeyDir> Keys::dir;

// One table per chip shape: an eleven-block chip with the fixed AES-XTS note, one that names the
// purpose, and the ten-block chip whose last key block is BLOCK_KEY4.
struct PurposeChip {
    const char* chip;
    const char* block;
    const char* purpose_field;
    // The words between "Reversing byte order for" and "hardware peripheral..." in the output.
    // They differ by chip even for the same purpose.
    const char* note;
};
const PurposeChip kPurposeChips[] = {
    {"sorvin", "BLOCK_KEY0", "KEY_PURPOSE_0", "AES-XTS"},
    {"vesko", "BLOCK_KEY3", "KEY_PURPOSE_3", "XTS_AES_128_KEY"},
    {"dovrin", "BLOCK_KEY4", "KEY_PURPOSE_4", "XTS_AES_128_KEY"},
};

// A key for the AES hardware gets everything that burn-key can do: reversed bytes, a locked
// purpose, and a block that can be neither read nor written afterwards. What was burned can be
// seen only in the command's output, hence --show-sensitive-info.
TEST(BurnKey, AesKeyIsReversedReadAndWriteProtectedAndHidesInTheNextRun) {
    for (const PurposeChip& c : kPurposeChips) {
        SCOPED_TRACE(c.chip);
        Chip chip(c.chip);
        const std::string key = key_bytes(32);
        const std::string file = chip.data_file("aes.bin", key);
        const ProgramRun r = chip.run(
            {"burn-key", c.block, file, "XTS_AES_128_KEY", "--show-sensitive-info"}, "BURN\n");
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        const std::string purpose = c.purpose_field;
        // The sequence matters as much as the lines: the purpose is set and locked before the key
        // block is protected. 'USER' is what the purpose field of a new chip reads.
        EXPECT_TRUE(testing::in_order(
            r.out, {"Burn keys to blocks:",
                    " - " + std::string(c.block) + " -> [" + shown(reversed(key)) + "]",
                    "\tReversing byte order for " + std::string(c.note) + " hardware peripheral...",
                    "\t'" + purpose + "': 'USER' -> 'XTS_AES_128_KEY'.",
                    "\tDisabling write to '" + purpose + "'...", "\tDisabling read to key block...",
                    "\tDisabling write to key block...", "", "Successful."}))
            << r.out;
        EXPECT_EQ(chip.value(purpose), "XTS_AES_128_KEY");
        // Read-protected: the next run reads zeros, which the summary masks.
        EXPECT_EQ(chip.value(c.block), masked(32));
        EXPECT_EQ(access(chip, c.block), "-/-");
        // The purpose stays readable although the key is hidden, so later runs can still tell what
        // the block is for.
        EXPECT_EQ(access(chip, purpose), "R/-");
    }
}

// The counterpart of the AES test on the same chips and blocks: the bytes stay in file order, and
// the block is protected against writing only.
TEST(BurnKey, UserKeyIsNeitherReversedNorReadProtected) {
    for (const PurposeChip& c : kPurposeChips) {
        SCOPED_TRACE(c.chip);
        Chip chip(c.chip);
        const std::string key = key_bytes(32, 0x40);
        const ProgramRun r =
            chip.burn({"burn-key", c.block, chip.data_file("user.bin", key), "USER"});
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        const std::string purpose = c.purpose_field;
        EXPECT_TRUE(has_line(r.out, "Sensitive data will be hidden (see --show-sensitive-info)"));
        EXPECT_TRUE(has_line(r.out, " - " + std::string(c.block) + " -> [" + masked(32) + "]"))
            << r.out;
        EXPECT_EQ(r.out.find("Reversing"), std::string::npos);
        EXPECT_EQ(r.out.find("Disabling read"), std::string::npos);
        // USER is what an unburned field already says, so there is nothing to burn for it. The
        // field is locked all the same, which keeps the block from being given another purpose
        // later.
        EXPECT_TRUE(has_line(r.out, "\t'" + purpose + "' is already 'USER'."));
        EXPECT_TRUE(has_line(r.out, "\tDisabling write to '" + purpose + "'..."));
        // The real bytes appear here although the burn's output masked them: hiding them was a
        // matter of display, not of protection.
        EXPECT_EQ(chip.value(c.block), shown(key));
        EXPECT_EQ(access(chip, c.block), "R/-");
        EXPECT_EQ(access(chip, purpose), "R/-");
    }
}

TEST(BurnKey, WithoutProtectionsOnlyThePurposeFieldIsWriteProtected) {
    Chip chip("sorvin");
    const std::string key = key_bytes(32);
    // Both protections are turned off for the key, but the purpose is locked regardless, as the
    // two access checks at the end show. Being readable is also what lets the key itself be
    // compared.
    const ProgramRun r = chip.burn({"burn-key", "BLOCK_KEY1", chip.data_file("k.bin", key),
                                    "HMAC_UP", "--no-write-protect", "--no-read-protect"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(testing::in_order(
        r.out, {"Keys will remain writeable (due to --no-write-protect).",
                "Keys will remain readable (due to --no-read-protect).", "Successful."}))
        << r.out;
    EXPECT_EQ(chip.value("BLOCK_KEY1"), shown(key));  // HMAC keys are not reversed
    EXPECT_EQ(chip.value("KEY_PURPOSE_1"), "HMAC_UP");
    EXPECT_EQ(access(chip, "BLOCK_KEY1"), "R/W");
    EXPECT_EQ(access(chip, "KEY_PURPOSE_1"), "R/-");
}

// Refusals come before anything is staged: the eFuse file stays byte for byte as it was.
TEST(BurnKey, RefusedKeysLeaveTheEfuseFileUnchanged) {
    struct Case {
        const char* chip;
        std::vector<std::string> groups;  // "FILE:n" stands for an n-byte key file
        std::string error;
    };
    // The cases cover a wrong file size, a purpose the last key block cannot have, a double-length
    // key given at single length, and a block without a purpose field. In the quarn case the block
    // is called BLOCK9 and the message speaks of KEY_PURPOSE_5: key blocks count from BLOCK4, so
    // BLOCK9 is BLOCK_KEY5.
    const std::vector<Case> cases = {
        {"sorvin",
         {"BLOCK_KEY0", "FILE:31", "XTS_AES_128_KEY"},
         "Incorrect key file size 31. Key file must be 32 bytes (256 bits) of raw binary key "
         "data."},
        // The second key is refused: the first one is not burned either.
        {"sorvin",
         {"BLOCK_KEY0", "FILE:32", "HMAC_UP", "BLOCK_KEY1", "FILE:33", "USER"},
         "Incorrect key file size 33. Key file must be 32 bytes (256 bits) of raw binary key "
         "data."},
        {"sorvin",
         {"BLOCK_KEY5", "FILE:32", "XTS_AES_128_KEY"},
         "KEY_PURPOSE_5 can not have XTS_AES_128_KEY key due to a hardware bug (please see TRM "
         "for more details)"},
        {"quarn",
         {"BLOCK9", "FILE:32", "XTS_AES_256_KEY_1"},
         "KEY_PURPOSE_5 can not have XTS_AES_256_KEY_1 key due to a hardware bug (please see TRM "
         "for more details)"},
        {"ulvar",
         {"BLOCK_KEY5", "FILE:32", "XTS_AES_128_KEY"},
         "KEY_PURPOSE_5 can not have XTS_AES_128_KEY key due to a hardware bug (please see TRM "
         "for more details)"},
        {"bramik",
         {"BLOCK_KEY5", "FILE:32", "XTS_AES_128_KEY"},
         "KEY_PURPOSE_5 can not have XTS_AES_128_KEY key due to a hardware bug (please see TRM "
         "for more details)"},
        {"ysolt",
         {"BLOCK_KEY5", "FILE:32", "XTS_AES_128_KEY"},
         "KEY_PURPOSE_5 can not have XTS_AES_128_KEY key due to a hardware bug (please see TRM "
         "for more details)"},
        {"pellix",
         {"BLOCK_KEY0", "FILE:32", "XTS_AES_256_KEY"},
         "Incorrect key file size 32, XTS_AES_256_KEY should be 64 bytes"},
        {"sorvin",
         {"BLOCK_USR_DATA", "FILE:32", "USER"},
         "BLOCK_USR_DATA is not a key block: a key needs a block with a key-purpose field"},
    };
    for (const Case& c : cases) {
        // The parentheses make the inner sum a std::string first. Without them two character
        // pointers would be added, which does not compile.
        SCOPED_TRACE(c.chip + (" " + c.error));
        Chip chip(c.chip);
        std::vector<std::string> command = {"burn-key"};
        for (const std::string& word : c.groups) {
            // rfind with position 0 can match only at the very start, so this asks whether the
            // word begins with "FILE:". Other words go into the command unchanged.
            if (word.rfind("FILE:", 0) != 0) {
                command.push_back(word);
                continue;
            }
            const auto n = std::stoul(word.substr(5));
            // The number of words so far makes each file name unique within a command. With two
            // keys the files are k2 and k5, so the second does not overwrite the first before the
            // command has read it.
            command.push_back(chip.data_file("k" + std::to_string(command.size()), key_bytes(n)));
        }
        // Taken after the key files are written and right before the command, so that any
        // difference can only come from the command.
        const std::string before = chip.file_bytes();
        const ProgramRun r = chip.burn(command);
        EXPECT_EQ(r.code, 2) << r.out << r.err;
        // Both streams are searched as one text, so the test does not depend on which of them the
        // message goes to.
        EXPECT_NE((r.out + r.err).find(fatal(c.error)), std::string::npos) << r.out << r.err;
        EXPECT_EQ(chip.file_bytes(), before);
    }
}

// A key block that stays writeable takes a second key only where that adds bits: a key whose
// bits are all among the first one's would leave the first key there, so it is refused rather
// than reported as "already burned" with "Successful.".
TEST(BurnKey, AKeyThatIsAPartOfTheOneBurnedIsRefused) {
    Chip chip("sorvin");
    // Every bit of 0x0f is also set in 0xff. Burning can only add bits, so the block would still
    // hold ff in each byte and the second key would not be in it.
    const std::string first(32, '\xff'), part(32, '\x0f');
    // The block has to stay writeable, or the second key would be turned down for the write
    // protection and not for its bits.
    ASSERT_EQ(chip.burn({"burn-key", "BLOCK_KEY1", chip.data_file("first.bin", first), "USER",
                         "--no-write-protect"})
                  .code,
              0);
    const std::string before = chip.file_bytes();
    const ProgramRun r =
        chip.burn({"burn-key", "BLOCK_KEY1", chip.data_file("part.bin", part), "USER"});
    EXPECT_EQ(r.code, 2) << r.out << r.err;
    // Either of these texts would tell the user that the new key is in place while the block still
    // holds the first one.
    EXPECT_EQ(r.out.find("Successful."), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("is already burned"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("New value contains some bits that cannot be cleared"), std::string::npos)
        << r.err;
    EXPECT_EQ(chip.file_bytes(), before);
    // The same key again is what the block holds: nothing to burn, and a success.
    const ProgramRun again =
        chip.burn({"burn-key", "BLOCK_KEY1", chip.data_file("again.bin", first), "USER"});
    EXPECT_EQ(again.code, 0) << again.out << again.err;
}

// The file has the 64 bytes that an XTS_AES_256_KEY needs, so only the purpose can be at fault. On
// vesko the parser does not know the name, and the command never gets to look at the key.
TEST(BurnKey, PurposeOfTheOtherFamilyOfKeysIsAUsageError) {
    Chip chip("vesko");
    const std::string before = chip.file_bytes();
    const ProgramRun r = chip.burn(
        {"burn-key", "BLOCK_KEY0", chip.data_file("k.bin", key_bytes(64)), "XTS_AES_256_KEY"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE((r.out + r.err).find("'XTS_AES_256_KEY' is not one of"), std::string::npos)
        << r.out << r.err;
    EXPECT_EQ(chip.file_bytes(), before);
}

// A 64-byte key is cut into halves. The first goes to the named block and the second to the next
// one, where BLOCK_KEY0 follows BLOCK_KEY5. The two purposes record which half is which.
TEST(BurnKey, Aes256KeyTakesTwoBlocksAndWrapsAroundFromTheLast) {
    struct Case {
        const char* named;
        const char* second;
        const char* first_purpose;
        const char* second_purpose;
    };
    for (const Case& c : {Case{"BLOCK_KEY2", "BLOCK_KEY3", "KEY_PURPOSE_2", "KEY_PURPOSE_3"},
                          Case{"BLOCK9", "BLOCK_KEY0", "KEY_PURPOSE_5", "KEY_PURPOSE_0"}}) {
        SCOPED_TRACE(c.named);
        Chip chip("pellix");
        const std::string key = key_bytes(64);
        // XTS keys are read-protected by default, and then both halves would read back masked.
        const ProgramRun r = chip.burn({"burn-key", c.named, chip.data_file("k.bin", key),
                                        "XTS_AES_256_KEY", "--no-read-protect"});
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        EXPECT_EQ(chip.value(c.first_purpose), "XTS_AES_256_KEY_1");
        EXPECT_EQ(chip.value(c.second_purpose), "XTS_AES_256_KEY_2");
        // The summary is asked for BLOCK_KEY5 where the command said BLOCK9. Index 9 is the digit
        // in "BLOCK_KEY2", but lies beyond the end of "BLOCK9", so that case has to be sorted out
        // first. The std::string makes this a comparison of text and not of pointers.
        const std::string first_block = c.first_purpose == std::string("KEY_PURPOSE_5")
                                            ? "BLOCK_KEY5"
                                            : "BLOCK_KEY" + std::string(1, c.named[9]);
        // Each half is reversed on its own. The key counts from 01 to 40 in hex, so the first
        // block holds 20 down to 01 and the second 40 down to 21. Reversing all 64 bytes at once
        // would swap the blocks.
        EXPECT_EQ(chip.value(first_block), shown(reversed(key.substr(0, 32))));
        EXPECT_EQ(chip.value(c.second), shown(reversed(key.substr(32))));
    }
}

// Three curves in one command, each fitted to 32-byte blocks. The P-384 key names BLOCK_KEY0 but
// fills BLOCK_KEY1 too, so the next key has to start at BLOCK_KEY2.
TEST_F(Keys, EcdsaPrivateKeysArePaddedReversedAndP384IsSplit) {
    Chip chip("tamsk");
    const ProgramRun r =
        chip.burn({"burn-key", "BLOCK_KEY0", dir->path("p384.pem"), "ECDSA_KEY_P384", "BLOCK_KEY2",
                   dir->path("p192.pem"), "ECDSA_KEY_P192", "BLOCK_KEY3", dir->path("p256.pem"),
                   "ECDSA_KEY", "--no-read-protect"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    // 16 zeros and 48 key bytes make 64, which is two blocks. The zeros and the first 16 key bytes
    // form the high half in BLOCK_KEY0, and the other 32 key bytes the low half in BLOCK_KEY1.
    const std::string p384 = std::string(16, '\0') + private_key("p384.pem", 48);
    EXPECT_EQ(chip.value("KEY_PURPOSE_0"), "ECDSA_KEY_P384_H");
    EXPECT_EQ(chip.value("BLOCK_KEY0"), shown(reversed(p384.substr(0, 32))));
    EXPECT_EQ(chip.value("KEY_PURPOSE_1"), "ECDSA_KEY_P384_L");
    EXPECT_EQ(chip.value("BLOCK_KEY1"), shown(reversed(p384.substr(32))));
    EXPECT_EQ(chip.value("KEY_PURPOSE_2"), "ECDSA_KEY_P192");
    // A P-192 key has 24 bytes, so 8 zeros go in front. After the reversal they are the last bytes
    // of the block.
    EXPECT_EQ(chip.value("BLOCK_KEY2"),
              shown(reversed(std::string(8, '\0') + private_key("p192.pem", 24))));
    // ECDSA_KEY has the value of ECDSA_KEY_P256, the first name of that value.
    EXPECT_EQ(chip.value("KEY_PURPOSE_3"), "ECDSA_KEY_P256");
    // A P-256 key has exactly 32 bytes and needs no padding beyond the leading zeros that
    // private_key restores.
    EXPECT_EQ(chip.value("BLOCK_KEY3"), shown(reversed(private_key("p256.pem", 32))));
    // The note names the purpose of the half, not the ECDSA_KEY_P384 given on the command line,
    // which shows that the split happens before the reversal.
    EXPECT_TRUE(
        has_line(r.out, "\tReversing byte order for ECDSA_KEY_P384_L hardware peripheral..."));
}

// The file is a proper P-256 private key of 32 bytes, so what is refused is its length for this
// purpose, where P-384 needs 48.
TEST_F(Keys, WrongCurveIsRefusedBeforeAnythingIsStaged) {
    Chip chip("tamsk");
    const std::string before = chip.file_bytes();
    const ProgramRun r =
        chip.burn({"burn-key", "BLOCK_KEY0", dir->path("p256.pem"), "ECDSA_KEY_P384"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE((r.out + r.err).find(fatal("NIST384p private key should be 48 bytes long")),
              std::string::npos)
        << r.out << r.err;
    EXPECT_EQ(chip.file_bytes(), before);
}

// On ysolt and zerret, burning an ECDSA key also burns a second eFuse that the user did not ask
// for. vesko takes the same command without it, so this must not spread to every chip with the
// purpose.
TEST_F(Keys, EcdsaKeyForcesTheHardwareK) {
    struct Case {
        const char* chip;
        bool forced;
    };
    for (const Case& c : {Case{"ysolt", true}, Case{"zerret", true}, Case{"vesko", false}}) {
        SCOPED_TRACE(c.chip);
        Chip chip(c.chip);
        const ProgramRun r =
            chip.burn({"burn-key", "BLOCK_KEY1", dir->path("p256.pem"), "ECDSA_KEY"});
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        // Compared with the flag rather than just expected, so that the line also fails the test
        // when it shows up on vesko.
        EXPECT_EQ(has_line(r.out, "\tECDSA_FORCE_USE_HARDWARE_K: 0 -> 1"), c.forced) << r.out;
        if (c.forced) {
            EXPECT_EQ(chip.value("ECDSA_FORCE_USE_HARDWARE_K"), "True");
        }
        // On these chips the name reads back as it was given, unlike on tamsk, where the same
        // value is shown as ECDSA_KEY_P256.
        EXPECT_EQ(chip.value("KEY_PURPOSE_1"), "ECDSA_KEY");
    }
}

TEST(BurnKey, CustomPurposesOfTheFourBitField) {
    Chip chip("ulvar");
    // Both purposes are given by one name and read back by another: CUSTOM_MAX is 15, the largest
    // value four bits can hold, and CUSTOM_DIGEST_12 is 12.
    const ProgramRun r =
        chip.burn({"burn-key", "BLOCK_KEY0", chip.data_file("a.bin", key_bytes(32)), "CUSTOM_MAX",
                   "BLOCK_KEY1", chip.data_file("b.bin", key_bytes(32)), "CUSTOM_DIGEST_12"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    // The value 15 is named by its number first.
    EXPECT_EQ(chip.value("KEY_PURPOSE_0"), "CUSTOM_15");
    EXPECT_EQ(chip.value("KEY_PURPOSE_1"), "CUSTOM_12");
    // Custom purposes keep their key readable and unreversed.
    EXPECT_EQ(chip.value("BLOCK_KEY0"), shown(key_bytes(32)));
    // A free value that is not a custom purpose on this chip is out of range.
    const ProgramRun out_of_range = chip.burn({"burn-efuse", "KEY_PURPOSE_2", "16"});
    EXPECT_EQ(out_of_range.code, 2);
    EXPECT_NE((out_of_range.out + out_of_range.err)
                  .find(fatal("'16' can not be set (value out of range).")),
              std::string::npos)
        << out_of_range.out;
}

// On cadrel the purpose is stored in two fields: the low four bits, and a high bit worth 16. So 17
// is low 1 and high 1, 16 is low 0 and high 1, and 4 is low 4 and high 0. A part that is 0 has
// nothing to burn, and no change is printed for it.
TEST_F(Keys, SplitPurposeFieldsTakeTheHighBitApart) {
    struct Case {
        const char* purpose;  // its value: 17, 16, 4
        const char* high;
        bool low_staged;
        bool high_staged;
        bool private_key_file;
    };
    for (const Case& c : {Case{"ECDSA_KEY_P384_L", "1", true, true, false},
                          Case{"ECDSA_KEY_P192", "1", false, true, true},
                          Case{"XTS_AES_128_KEY", "0", true, false, false}}) {
        SCOPED_TRACE(c.purpose);
        Chip chip("cadrel");
        // ECDSA_KEY_P192 is given a PEM private key, while the other two purposes are given 32 raw
        // bytes. That holds for ECDSA_KEY_P384_L too, which names a single block's half directly.
        const std::string key =
            c.private_key_file ? dir->path("p192.pem") : chip.data_file("k.bin", key_bytes(32));
        const ProgramRun r = chip.burn({"burn-key", "BLOCK_KEY0", key, c.purpose});
        ASSERT_EQ(r.code, 0) << r.out << r.err;
        // The text stops before the new value, so the same search serves each case. It is expected
        // only where the low four bits are not 0.
        EXPECT_EQ(r.out.find("\t    - 'KEY_PURPOSE_0' 0x0 -> ") != std::string::npos, c.low_staged)
            << r.out;
        EXPECT_EQ(has_line(r.out, "\t    - 'KEY_PURPOSE_0_H' 0b0 -> 0b1"), c.high_staged) << r.out;
        // The main field reads back as the whole purpose, put together from both parts, while the
        // _H field shows its single bit.
        EXPECT_EQ(chip.value("KEY_PURPOSE_0"), c.purpose);
        EXPECT_EQ(chip.value("KEY_PURPOSE_0_H"), c.high);
        // The high bit is locked even where it stays 0. If it were left open, burning it later
        // would turn the 4 of XTS_AES_128_KEY into 20.
        EXPECT_EQ(access(chip, "KEY_PURPOSE_0_H"), "R/-");
    }
}

// With a second command on the line, each one only stages its key and says so, and one burn at the
// end writes both. That gives two batch messages but a single success.
TEST(BurnKey, TwoKeyCommandsOnOneLineBurnOnce) {
    Chip chip("wexa");
    const ProgramRun r =
        chip.burn({"burn-key", "BLOCK_KEY0", chip.data_file("a.bin", key_bytes(32)), "HMAC_UP",
                   "burn-key", "BLOCK_KEY1", chip.data_file("b.bin", key_bytes(32)), "USER"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(testing::count_of(r.out,
                                "Batch mode is enabled, the burn will be done at the end "
                                "of the command."),
              2u)
        << r.out;
    // The newlines on both sides restrict the count to lines that consist of this word alone.
    EXPECT_EQ(testing::count_of(r.out, "\nSuccessful.\n"), 1u) << r.out;
    EXPECT_EQ(chip.value("KEY_PURPOSE_0"), "HMAC_UP");
    EXPECT_EQ(chip.value("BLOCK_KEY1"), shown(key_bytes(32)));
}

// Purposes read and burn by name wherever a purpose is read or written.
TEST(KeyPurposeNames, SummaryBurnEfuseAndReadProtection) {
    Chip chip("zerret");
    // One purpose is given by name and the other by number, and both read back as names: 9 is
    // SECURE_BOOT_DIGEST0 on this chip. The checks that follow build on these two burned purposes.
    ASSERT_EQ(chip.burn({"burn-efuse", "KEY_PURPOSE_1", "HMAC_UP", "KEY_PURPOSE_2", "9"}).code, 0);
    EXPECT_EQ(chip.value("KEY_PURPOSE_1"), "HMAC_UP");
    EXPECT_EQ(chip.value("KEY_PURPOSE_2"), "SECURE_BOOT_DIGEST0");
    const ProgramRun json = chip.run({"summary", "--format", "json", "KEY_PURPOSE_1"});
    EXPECT_NE(json.out.find("\"value\": \"HMAC_UP\""), std::string::npos) << json.out;
    const ProgramRun table = chip.run({"summary"});
    EXPECT_NE(table.out.find("BLOCK_KEY1 (BLOCK5)"), std::string::npos);
    EXPECT_NE(table.out.find("  Purpose: HMAC_UP\n"), std::string::npos) << table.out;

    struct Case {
        const char* block;
        int code;
    };
    // Whether a block may be hidden depends on its purpose. BLOCK_KEY0 still has the purpose of an
    // unburned field and BLOCK_KEY2 holds a boot digest, so both must stay readable, while an HMAC
    // key may be hidden.
    for (const Case& c : {Case{"BLOCK_KEY0", 2}, Case{"BLOCK_KEY2", 2}, Case{"BLOCK_KEY1", 0}}) {
        SCOPED_TRACE(c.block);
        const ProgramRun r = chip.burn({"read-protect-efuse", c.block});
        EXPECT_EQ(r.code, c.code) << r.out << r.err;
        if (c.code != 0) {
            EXPECT_NE(
                (r.out + r.err)
                    .find(fatal(std::string(c.block) + " must be readable, stop this operation!")),
                std::string::npos);
        }
    }
    // Names the chip does not have and raw values without a name.
    const ProgramRun unknown = chip.burn({"burn-efuse", "KEY_PURPOSE_3", "CUSTOM_MAX"});
    EXPECT_EQ(unknown.code, 2);
    EXPECT_NE((unknown.out + unknown.err).find(fatal("'CUSTOM_MAX' unknown name")),
              std::string::npos);
    // USER is a known name and gets past the lookup, but it stands for 0. Burning cannot set a
    // field to 0, so the message speaks of the value and not of the name.
    const ProgramRun user = chip.burn({"burn-efuse", "KEY_PURPOSE_3", "USER"});
    EXPECT_NE((user.out + user.err).find(fatal("'0' can not be set (value out of range)")),
              std::string::npos);
}

TEST(KeyPurposeNames, ARawValueWithoutANameIsAForbiddenState) {
    Chip chip("sorvin");
    // 12 is no purpose of this chip, so burn-efuse refuses it ...
    const ProgramRun refused = chip.burn({"burn-efuse", "KEY_PURPOSE_0", "12"});
    EXPECT_NE((refused.out + refused.err).find(fatal("'12' can not be set (value out of range)")),
              std::string::npos)
        << refused.out;
    // ... but burn-bit can set it: KEY_PURPOSE_0 is BLOCK0 bits 56 to 59 on this chip.
    ASSERT_EQ(chip.burn({"burn-bit", "BLOCK0", "58", "59"}).code, 0);
    // The summary has to give some answer for a value it has no name for, and it must not be
    // mistaken for a usable purpose.
    EXPECT_EQ(chip.value("KEY_PURPOSE_0"), "FORBIDDEN_STATE");
}

}  // namespace
}  // namespace orvex
