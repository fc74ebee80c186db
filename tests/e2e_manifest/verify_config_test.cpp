// verify-config through the built program: a board that holds its manifest passes; a board that
// differs in one entry is named with that entry and its line; nothing is ever burned.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e_manifest/manifest_runs.h"

namespace orvex {
namespace {

using testing::bytes_from;
using testing::Chip;
using testing::has_line;
using testing::ProgramRun;

// Line numbers below count from this text.
const char* const SORVIN_MANIFEST =
    "chip: sorvin\n"                        // 1
    "fields:\n"                             // 2
    "  DIS_TWAI: 1\n"                       // 3
    "  WDT_BOOT_TIMEOUT_SEL: 2 s\n"         // 4
    "  FLASH_POWER_UP_DELAY: 5\n"           // 5
    "keys:\n"                               // 6
    "  BLOCK_KEY0:\n"                       // 7
    "    purpose: XTS_AES_128_KEY\n"        // 8
    "    file: xts.bin\n"                   // 9
    "  BLOCK_KEY1:\n"                       // 10
    "    purpose: HMAC_UP\n"                // 11
    "    file: hmac.bin\n"                  // 12
    "  BLOCK_KEY2:\n"                       // 13
    "    purpose: USER\n"                   // 14
    "    file: user.bin\n"                  // 15
    "    read_protect: false\n"             // 16
    "custom_mac: \"02:00:5e:10:00:01\"\n";  // 17

// The manifest and its key files in the chip's folder.
void add_manifest(const Chip& chip) {
    chip.data_file("xts.bin", bytes_from(0x10, 32));
    chip.data_file("hmac.bin", bytes_from(0x40, 32));
    chip.data_file("user.bin", bytes_from(0x70, 32));
    chip.data_file("m.yaml", SORVIN_MANIFEST);
}

ProgramRun verify(const Chip& chip, std::vector<std::string> extra = {}) {
    std::vector<std::string> words = {"verify-config", "m.yaml"};
    words.insert(words.end(), extra.begin(), extra.end());
    return chip.run(words);
}

TEST(VerifyConfig, ABoardThatHoldsItsManifestPassesAndNothingIsBurned) {
    Chip chip("sorvin");
    add_manifest(chip);
    const ProgramRun before = verify(chip);
    EXPECT_EQ(before.code, 2) << before.out << before.err;  // a blank chip holds none of it

    ASSERT_EQ(chip.burn({"apply-config", "m.yaml"}).code, 0);
    const std::string file = chip.file_bytes();
    const ProgramRun r = verify(chip);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(has_line(r.out, "The board matches the manifest m.yaml.")) << r.out;
    EXPECT_TRUE(has_line(r.out, "7 checks: 7 match, 0 differ, 0 not checked.")) << r.out;
    // The read-protected key cannot be compared and says so; the readable one was compared.
    EXPECT_NE(r.out.find("matches (read-protected: the key itself is not compared)"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(chip.file_bytes(), file);
    EXPECT_EQ(r.out.find(testing::shown(bytes_from(0x70, 32))), std::string::npos);
}

// A board burned from the manifest with one entry changed: the run names that entry with its
// line, and only that one.
TEST(VerifyConfig, ABoardBurnedWithOneEntryChangedIsNamed) {
    struct Case {
        const char* line;    // of the manifest
        const char* burned;  // what the board got instead
        const char* named;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"  FLASH_POWER_UP_DELAY: 5\n", "  FLASH_POWER_UP_DELAY: 6\n",
         "FLASH_POWER_UP_DELAY (line 5)", "differs: another value"},
        {"    purpose: HMAC_UP\n", "    purpose: HMAC_DOWN_ALL\n", "BLOCK_KEY1 (line 10)",
         "differs: purpose HMAC_DOWN_ALL, not HMAC_UP"},
        {"    file: xts.bin\n",
         "    file: xts.bin\n    write_protect: false\n    read_protect: false\n",
         "BLOCK_KEY0 (line 7)", "differs: not write-protected; not read-protected"},
        {"    file: user.bin\n", "    file: hmac.bin\n", "BLOCK_KEY2 (line 13)",
         "already holds a key"},
        {"custom_mac: \"02:00:5e:10:00:01\"", "custom_mac: \"02:00:5e:10:00:09\"",
         "custom_mac (line 17)", "differs: another address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.burned);
        Chip chip("sorvin");
        add_manifest(chip);
        std::string changed = SORVIN_MANIFEST;
        changed.replace(changed.find(c.line), std::string(c.line).size(), c.burned);
        chip.data_file("changed.yaml", changed);
        ASSERT_EQ(chip.burn({"apply-config", "changed.yaml"}).code, 0);
        const ProgramRun r = verify(chip);
        EXPECT_EQ(r.code, 2) << r.out << r.err;
        EXPECT_TRUE(has_line(r.err, std::string("The board does not match the manifest m.yaml: 1 "
                                                "difference, ") +
                                        c.named + "."))
            << r.err << r.out;
        EXPECT_NE(r.out.find(c.why), std::string::npos) << r.out;

        // The same as one JSON document.
        const ProgramRun json = chip.run({"-q", "verify-config", "m.yaml", "--format", "json"});
        EXPECT_EQ(json.code, 2);
        const nlohmann::json doc = nlohmann::json::parse(json.out);
        EXPECT_EQ(doc["matches"], false);
        EXPECT_EQ(doc["differences"], 1);
        for (const auto& check : doc["checks"]) {
            const std::string named =
                std::string(check["entry"]) + " (line " + std::to_string(int(check["line"])) + ")";
            EXPECT_EQ(check["result"] == "differs", named == c.named) << check.dump();
        }
    }
}

// The other two key forms: a key left writeable where the manifest wants it write-protected is
// named; the manifest it was burned from passes.
TEST(VerifyConfig, AKeyLeftWriteableIsNamedOnTheOtherKeyForms) {
    struct Case {
        const char* chip;
        const char* manifest;
        const char* named;
    };
    const std::vector<Case> cases = {
        {"rostik",
         "chip: rostik\nkeys:\n  BLOCK_KEY0_LOW_128:\n    block: BLOCK_KEY0\n    purpose: "
         "XTS_AES_128_KEY_DERIVED_FROM_128_EFUSE_BITS\n    file: k.bin\n",
         "BLOCK_KEY0_LOW_128 (line 3)"},
        {"lumet", "chip: lumet\nkeys:\n  BLOCK3:\n    read_protect: false\n    file: k.bin\n",
         "BLOCK3 (line 3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chip);
        Chip chip(c.chip);
        chip.data_file("k.bin", bytes_from(0x20, std::string(c.chip) == "rostik" ? 16 : 32));
        chip.data_file("m.yaml", c.manifest);
        chip.data_file("writeable.yaml", std::string(c.manifest) + "    write_protect: false\n");
        ASSERT_EQ(chip.burn({"apply-config", "writeable.yaml"}).code, 0);
        EXPECT_EQ(chip.run({"verify-config", "writeable.yaml"}).code, 0);
        const ProgramRun r = verify(chip);
        EXPECT_EQ(r.code, 2) << r.out << r.err;
        EXPECT_TRUE(has_line(r.err, std::string("The board does not match the manifest m.yaml: 1 "
                                                "difference, ") +
                                        c.named + "."))
            << r.err << r.out;
        EXPECT_NE(r.out.find("differs: not write-protected"), std::string::npos) << r.out;
    }
}

// A key made for each board has no bytes to compare without the store: its purpose and
// protections are checked, and a wrong purpose is still named.
TEST(VerifyConfig, AGeneratedKeyIsCheckedByItsPurposeAndProtections) {
    Chip chip("sorvin");
    chip.data_file("k.bin", bytes_from(0x30, 32));
    chip.data_file("burned.yaml",
                   "chip: sorvin\nkeys:\n  BLOCK_KEY3:\n    purpose: USER\n    file: k.bin\n"
                   "    read_protect: false\n");
    ASSERT_EQ(chip.burn({"apply-config", "burned.yaml"}).code, 0);
    const std::string generated =
        "chip: sorvin\nkeys:\n  BLOCK_KEY3:\n    purpose: USER\n    generate: true\n"
        "    read_protect: false\n";
    chip.data_file("m.yaml", generated);
    ProgramRun r = verify(chip);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("matches (a generated key: compared by its fingerprint with --records)"),
              std::string::npos)
        << r.out;
    std::string other = generated;
    other.replace(other.find("USER"), 4, "HMAC_UP");
    chip.data_file("m.yaml", other);
    r = verify(chip);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find("differs: purpose USER, not HMAC_UP"), std::string::npos) << r.out;
}

// A manifest that cannot be checked is refused with every problem at its line, as apply-config
// refuses it; a manifest for another family too.
TEST(VerifyConfig, AManifestThatCannotBeCheckedIsRefused) {
    Chip chip("sorvin");
    chip.data_file("m.yaml", "chip: sorvin\nfields:\n  DIS_TWIA: 1\n  FLASH_POWER_UP_DELAY: 900\n");
    ProgramRun r = verify(chip);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(has_line(r.out, "The manifest m.yaml cannot be checked:")) << r.out;
    EXPECT_NE(r.out.find("  line 3: DIS_TWIA: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  line 4: FLASH_POWER_UP_DELAY: "), std::string::npos) << r.out;
    chip.data_file("m.yaml", "chip: lumet\nfields:\n  DIS_TWAI: 1\n");
    r = verify(chip);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find("line 1: the manifest is for 'lumet' chips, this chip is 'sorvin'"),
              std::string::npos)
        << r.out;
}

}  // namespace
}  // namespace orvex
