// Refusals of burn-key that say what is really wrong: a block that already holds a key says what
// it holds before the refusal's own text, and a PEM file where raw key bytes belong is named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/virtual_chip_runs.h"

namespace orvex {
namespace {

using testing::Chip;
using testing::fatal;
using testing::ProgramRun;

using Words = std::vector<std::string>;

const std::string kMayDamage =
    "is read-protected.\tBurn in this case may damage an already written value.(use "
    "'--force-write-always' option to ignore it)";

struct HeldKey {
    const char* chip;
    Words first;   // the burn that leaves the key; "{k}" is a 32-byte key file
    Words second;  // the burn refused over it; "{j}" is another 32-byte key file
    // The line before the refusal's own text, and the start of that text.
    std::string held_line;
    std::string refusal;
};

const HeldKey kHeldKeys[] = {
    // A completed burn-key run again: the block is read-protected and has the purpose asked for.
    {"sorvin",
     {"burn-key", "BLOCK_KEY0", "{k}", "XTS_AES_128_KEY"},
     {"burn-key", "BLOCK_KEY0", "{k}", "XTS_AES_128_KEY"},
     "BLOCK_KEY0 already holds a read-protected key with the purpose XTS_AES_128_KEY "
     "(write-protected): a key was burned here before, perhaps by this same command, and a "
     "read-protected key cannot be read back to be compared. Writing over it would spoil that key.",
     "\tBLOCK_KEY0 " + kMayDamage},
    // A readable key under another key.
    {"sorvin",
     {"burn-key", "BLOCK_KEY1", "{k}", "HMAC_UP", "--no-read-protect", "--no-write-protect"},
     {"burn-key", "BLOCK_KEY1", "{j}", "HMAC_UP"},
     "BLOCK_KEY1 already holds a key (purpose HMAC_UP, readable, writeable): writing another "
     "value over it would spoil that key.",
     "\tNew value contains some bits that cannot be cleared (value will be 0x????"},
    // The classic chip: no purposes, one switch for both protections.
    {"lumet",
     {"burn-key", "flash_encryption", "{k}"},
     {"burn-key", "flash_encryption", "{k}"},
     "BLOCK1 already holds a key (read-protected, write-protected): writing another value over "
     "it would spoil that key.",
     "\tBLOCK1 " + kMayDamage},
};

TEST(KeyMessages, ABlockThatHoldsAKeySaysWhatItHoldsBeforeTheRefusal) {
    for (const HeldKey& c : kHeldKeys) {
        SCOPED_TRACE(std::string(c.chip) + " " + c.held_line.substr(0, 30));
        Chip chip(c.chip);
        const auto with_files = [&chip](Words words) {
            for (std::string& word : words) {
                if (word == "{k}") word = chip.data_file("k.bin", std::string(32, '\x5a'));
                if (word == "{j}") word = chip.data_file("j.bin", std::string(32, '\x3c'));
            }
            return words;
        };
        chip.burned(with_files(c.first));
        const std::string before = chip.file_bytes();
        const ProgramRun r = chip.burn(with_files(c.second));
        EXPECT_EQ(r.code, 2) << r.out << r.err;
        EXPECT_NE(r.err.find(fatal(c.held_line) + "\n" + c.refusal), std::string::npos) << r.err;
        EXPECT_EQ(chip.file_bytes(), before);
    }
}

TEST(KeyMessages, APemFileWhereRawKeyBytesBelongIsNamed) {
    const std::string pem =
        "-----BEGIN PRIVATE KEY-----\nMC4CAQAwBQYDK2VwBCIEIGx7ZGVtby1rZXktbm90LXJlYWxseS11c2Vk\n"
        "-----END PRIVATE KEY-----\n";
    const std::string size = std::to_string(pem.size());
    struct Case {
        const char* chip;
        Words command;  // "{f}" is the file
        std::string content;
        std::string message;  // empty: no PEM note
    };
    const Case cases[] = {
        {"sorvin",
         {"burn-key", "BLOCK_KEY0", "{f}", "XTS_AES_128_KEY"},
         pem,
         "Incorrect key file size " + size +
             ". Key file must be 32 bytes (256 bits) of raw binary key data.\nThe key file looks "
             "like a PEM file (it begins with \"-----BEGIN\"), but XTS_AES_128_KEY takes 32 bytes "
             "(256 bits) of raw binary key data."},
        {"sorvin",
         {"burn-key", "BLOCK_KEY2", "{f}", "SECURE_BOOT_DIGEST0"},
         "\n" + pem,
         "but SECURE_BOOT_DIGEST0 takes 32 bytes (256 bits) of raw binary key data. To burn the "
         "digest of a public key, give the PEM file to burn-key-digest."},
        {"wexa",
         {"burn-key", "BLOCK_KEY0", "{f}", "XTS_AES_256_KEY"},
         pem,
         "Incorrect key file size " + size +
             ", XTS_AES_256_KEY should be 64 bytes\nThe key file looks like a PEM file (it begins "
             "with \"-----BEGIN\"), but XTS_AES_256_KEY takes 64 bytes (512 bits) of raw binary "
             "key data."},
        {"rostik",
         {"burn-key", "BLOCK_KEY0", "{f}", "XTS_AES_128_KEY_DERIVED_FROM_128_EFUSE_BITS"},
         pem,
         "XTS_AES_128_KEY_DERIVED_FROM_128_EFUSE_BITS takes 16 bytes (128 bits) of raw binary key "
         "data."},
        {"lumet", {"burn-key", "BLOCK3", "{f}"}, pem, "but BLOCK3 takes 32 bytes"},
        {"sorvin", {"burn-key", "BLOCK_KEY0", "{f}", "XTS_AES_128_KEY"}, std::string(31, 'k'), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.chip) + " " + c.command.back());
        Chip chip(c.chip);
        Words command = c.command;
        for (std::string& word : command) {
            if (word == "{f}") word = chip.data_file("key.pem", c.content);
        }
        const ProgramRun r = chip.burn(command);
        EXPECT_EQ(r.code, 2) << r.out << r.err;
        EXPECT_NE(r.err.find("Incorrect key file size "), std::string::npos) << r.err;
        if (c.message.empty()) {
            EXPECT_EQ(r.err.find("PEM"), std::string::npos) << r.err;
        } else {
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        }
    }
}

}  // namespace
}  // namespace orvex
