// apply-config through the built program on virtual chips: a chip's export applied to a blank chip
// of each shape gives the same eFuses, a second apply finds nothing, a bad manifest is refused
// whole with every problem and its line, and a burn the chip does not hold is an error.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e_manifest/manifest_runs.h"

namespace orvex {
namespace {

using testing::bytes_from;
using testing::Chip;
using testing::count_of;
using testing::exported;
using testing::has_line;
using testing::ProgramRun;

// The export with the key file named where it leaves a comment for it.
std::string with_key_file(std::string manifest, const std::string& file) {
    // The four leading spaces are matched and written back, so the new line still belongs to the
    // key entry around it. Only the first match is replaced, which is enough because each shape
    // burns a single key.
    const std::string comment = "    # file: KEY_FILE  (key bytes are never exported)";
    const auto at = manifest.find(comment);
    EXPECT_NE(at, std::string::npos) << manifest;
    // EXPECT_NE does not stop the function, and an ASSERT cannot be used where a value is
    // returned. Without this test, replace at npos would throw std::out_of_range on top of the
    // reported failure.
    if (at != std::string::npos) manifest.replace(at, comment.size(), "    file: " + file);
    return manifest;
}

// One round trip: the chip, the length of its key file and the commands that fill the source chip.
// {DATA} is a second placeholder, for a file of 32 bytes. The key length has to suit the purpose
// burned, hence 16 bytes for the derived key on rostik and 32 elsewhere.
struct Shape {
    const char* chip;
    int key_bytes;
    std::vector<std::vector<std::string>> burns;  // {KEY} stands for the key file
};

// The source chip serves as the expected result: it is filled by single commands, exported, and
// the export is applied to a blank target that must end up equal. A new shape therefore needs only
// its burns, but one of them must burn a key, since with_key_file reports a failure when it finds
// no key comment.
TEST(ApplyConfig, ExportAppliedToABlankChipGivesTheSameEfuses) {
    const std::vector<Shape> shapes = {
        {"lumet",
         32,
         {{"burn-efuse", "XPD_SDIO_FORCE", "1", "SPI_PAD_CONFIG_CLK", "6"},
          {"burn-key", "flash_encryption", "{KEY}"},
          {"burn-custom-mac", "AA:CD:EF:01:02:03"}}},
        // A key over BLOCK3, where the custom MAC would be: exported as a key, not as a MAC.
        {"lumet", 32, {{"burn-efuse", "XPD_SDIO_FORCE", "1"}, {"burn-key", "BLOCK3", "{KEY}"}}},
        {"rostik",
         16,
         {{"burn-efuse", "WDT_BOOT_TIMEOUT_SEL", "2", "UART_BOOT_LOG_CTRL", "1"},
          {"burn-key", "BLOCK_KEY0", "{KEY}", "XTS_AES_128_KEY_DERIVED_FROM_128_EFUSE_BITS"},
          {"burn-custom-mac", "AA:CD:EF:01:02:03"}}},
        {"sorvin",
         32,
         {{"burn-efuse", "DIS_USB_SERIAL_JTAG", "1", "WDT_BOOT_TIMEOUT_SEL", "2"},
          {"burn-key", "BLOCK_KEY1", "{KEY}", "HMAC_UP"},
          {"burn-block-data", "BLOCK_SYS_DATA2", "{DATA}"},
          {"burn-custom-mac", "AA:CD:EF:01:02:03"}}},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.chip);
        Chip source(shape.chip);
        const std::string key = source.data_file("key.bin", bytes_from(0x40, shape.key_bytes));
        const std::string data = source.data_file("data.bin", bytes_from(0x80, 32));
        // Each command is copied because the table is const and the placeholders are overwritten
        // with real paths, which differ for each chip.
        for (auto burn : shape.burns) {
            for (auto& word : burn) {
                if (word == "{KEY}") word = key;
                if (word == "{DATA}") word = data;
            }
            source.burned(burn);
        }
        const std::string manifest = exported(source);

        Chip target(shape.chip);
        // The manifest carries no key bytes, so the target needs its own file with the same bytes,
        // under the bare name that with_key_file puts into the manifest.
        target.data_file("key.bin", bytes_from(0x40, shape.key_bytes));
        target.data_file("m.yaml", with_key_file(manifest, "key.bin"));
        const ProgramRun applied = target.run({"apply-config", "m.yaml"}, "BURN\n");
        ASSERT_EQ(applied.code, 0) << applied.out << applied.err;
        // One confirmation covers the whole manifest, even when it holds fields, a key and a
        // custom MAC together.
        EXPECT_EQ(count_of(applied.out, "Type 'BURN' (all capitals) to continue."), 1u);
        EXPECT_TRUE(has_line(applied.out, "The chip matches the manifest.")) << applied.out;
        EXPECT_EQ(exported(target), manifest);
        // Equal exports cannot prove that the key arrived, as its bytes are left out of both.
        // Comparing the chips' files does.
        EXPECT_EQ(target.file_bytes(), source.file_bytes());

        // Applied again: nothing to burn, no confirmation, nothing written.
        target.data_file("m.yaml", with_key_file(manifest, "key.bin"));
        const ProgramRun again = target.run({"apply-config", "m.yaml"});
        EXPECT_EQ(again.code, 0) << again.out << again.err;
        EXPECT_TRUE(has_line(
            again.out, "Nothing to burn: the chip already holds every entry of the manifest."))
            << again.out;
        EXPECT_EQ(again.out.find("Type 'BURN'"), std::string::npos);
        EXPECT_EQ(target.file_bytes(), source.file_bytes());
    }
}

// One entry is burned beforehand and the other is not, so the table has to show both kinds:
// DIS_TWAI already holds 1, while WDT_BOOT_TIMEOUT_SEL goes from its blank value "0.5 s" to "2 s".
TEST(ApplyConfig, TableShowsEachEntryAndMarksTheUnchanged) {
    Chip chip("sorvin");
    chip.burned({"burn-efuse", "DIS_TWAI", "1"});
    chip.data_file("m.yaml",
                   "chip: sorvin\n"
                   "fields:\n"
                   "  DIS_TWAI: 1\n"
                   "  WDT_BOOT_TIMEOUT_SEL: \"2 s\"\n");
    const ProgramRun r = chip.burn({"apply-config", "m.yaml"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("1 to burn, 1 unchanged."), std::string::npos) << r.out;
    EXPECT_TRUE(has_line(r.out, "  DIS_TWAI              1              1  (unchanged)")) << r.out;
    // Named values may be printed with or without quotes; the column widths are fixed in either
    // case.
    EXPECT_TRUE(has_line(r.out, "  WDT_BOOT_TIMEOUT_SEL  \"0.5 s\"        \"2 s\"") ||
                has_line(r.out, "  WDT_BOOT_TIMEOUT_SEL  0.5 s          2 s"))
        << r.out;
    EXPECT_EQ(chip.value("WDT_BOOT_TIMEOUT_SEL"), "2 s");
}

// "-" reads the manifest from standard input, with its file names relative to the current
// folder; the confirmation cannot come from there too, so such a run must not ask for one.
TEST(ApplyConfig, AManifestFromStandardInput) {
    const Chip source("sorvin");
    const std::string key = source.data_file("key.bin", bytes_from(0x40, 32));
    source.burned({"burn-efuse", "DIS_TWAI", "1"});
    source.burned({"burn-key", "BLOCK_KEY1", key, "HMAC_UP"});
    const std::string manifest = with_key_file(exported(source), "keys/key.bin");

    const Chip target("sorvin");
    std::filesystem::create_directories(target.dir() / "keys");
    target.data_file("keys/key.bin", bytes_from(0x40, 32));
    const std::string blank = target.file_bytes();

    const ProgramRun asks = target.run({"apply-config", "-"}, manifest);
    EXPECT_EQ(asks.code, 2) << asks.out << asks.err;
    EXPECT_NE(asks.err.find("'-' reads the manifest from standard input, which then cannot give "
                            "the confirmation: add --do-not-confirm"),
              std::string::npos)
        << asks.err;

    const ProgramRun dry = target.run({"--dry-run", "apply-config", "-"}, manifest);
    EXPECT_EQ(dry.code, 0) << dry.out << dry.err;
    EXPECT_NE(dry.out.find("Manifest from standard input: 4 to burn, "), std::string::npos)
        << dry.out;
    EXPECT_EQ(target.file_bytes(), blank);

    const ProgramRun applied = target.run({"--do-not-confirm", "apply-config", "-"}, manifest);
    ASSERT_EQ(applied.code, 0) << applied.out << applied.err;
    EXPECT_TRUE(has_line(applied.out, "The chip matches the manifest.")) << applied.out;
    EXPECT_EQ(target.file_bytes(), source.file_bytes());

    // A problem names the manifest as standard input.
    const ProgramRun bad = target.run({"--do-not-confirm", "apply-config", "-"},
                                      "chip: sorvin\nfields:\n  NO_SUCH: 1\n");
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE((bad.out + bad.err).find("in the manifest from standard input"), std::string::npos)
        << bad.out << bad.err;
}

// One refused manifest. Each text in problems is searched for on its own, so a message can be
// pinned in pieces, as with the missing file: its line and entry in one text, "nope.bin" in
// another.
struct BadManifest {
    const char* what;
    const char* chip;
    std::vector<std::string> setup;  // a burn-efuse before the apply, when not empty
    const char* manifest;
    std::vector<std::string> problems;  // each must be reported
};

TEST(ApplyConfig, BadManifestIsRefusedWholeWithEveryProblem) {
    const std::vector<BadManifest> cases = {
        {"unknown field and a bad value",
         "sorvin",
         {},
         "chip: sorvin\nfields:\n  NOT_A_FIELD: 1\n  DIS_TWAI: 2\n  WDT_BOOT_TIMEOUT_SEL: 9\n",
         {"line 3: NOT_A_FIELD: Invalid eFuse name 'NOT_A_FIELD'.",
          "line 4: DIS_TWAI: New value is not accepted for eFuse 'DIS_TWAI' (will always burn "
          "0->1), given value=2",
          "line 5: WDT_BOOT_TIMEOUT_SEL: The value 9 of WDT_BOOT_TIMEOUT_SEL must be an unsigned "
          "2-bit value (uint:2)"}},
        {"a value name the field does not have",
         "sorvin",
         {},
         "chip: sorvin\nfields:\n  WDT_BOOT_TIMEOUT_SEL: 3 s\n",
         {"line 3: WDT_BOOT_TIMEOUT_SEL: '3 s' is not a value of 'WDT_BOOT_TIMEOUT_SEL': give a "
          "number or one of its named values"}},
        {"a bit to clear",
         "sorvin",
         {"WDT_BOOT_TIMEOUT_SEL", "2"},
         "chip: sorvin\nfields:\n  WDT_BOOT_TIMEOUT_SEL: 1\n",
         {"line 3: WDT_BOOT_TIMEOUT_SEL: New value contains some bits that cannot be cleared "
          "(value will be 0b11)"}},
        {"an incompatible pair",
         "quarn",
         {},
         "chip: quarn\nfields:\n  DIS_USB_JTAG: 1\n  DIS_USB_SERIAL_JTAG: 1\n",
         {"line 4: DIS_USB_SERIAL_JTAG: Incompatible eFuse settings detected, abort."}},
        {"a missing key file and an unknown purpose",
         "sorvin",
         {},
         "chip: sorvin\nkeys:\n  BLOCK_KEY0:\n    purpose: HMAC_UP\n    file: nope.bin\n"
         "  BLOCK_KEY1:\n    purpose: NOT_A_PURPOSE\n    file: m.yaml\n",
         {"line 3: BLOCK_KEY0: ", "nope.bin", "line 6: BLOCK_KEY1: 'NOT_A_PURPOSE' unknown name"}},
        {"a wrong chip family",
         "sorvin",
         {},
         "chip: lumet\nfields:\n  XPD_SDIO_FORCE: 1\n",
         {"line 1: the manifest is for 'lumet' chips, this chip is 'sorvin'"}},
        {"unknown keys",
         "sorvin",
         {},
         "chip: sorvin\ncolour: red\nkeys:\n  BLOCK_KEY0:\n    purpose: USER\n    size: 3\n",
         {"line 2: unknown key 'colour'",
          "line 6: unknown key 'size' in the key entry 'BLOCK_KEY0'"}},
        {"a key given twice",
         "sorvin",
         {},
         "chip: sorvin\nfields:\n  DIS_TWAI: 1\n  DIS_TWAI: 1\n",
         {"line 4: the key 'DIS_TWAI' is given twice"}},
        {"two entries for the bits of one key block",
         "sorvin",
         {},
         "chip: sorvin\nkeys:\n  BLOCK_KEY0:\n    purpose: HMAC_UP\n    file: k32.bin\n"
         "  by_alias:\n    block: BLOCK4\n    purpose: USER\n    file: k32.bin\n",
         {"line 6: by_alias: BLOCK_KEY0 is written by 'BLOCK_KEY0' (line 3)"}},
        {"a key over BLOCK3 and the custom MAC in it",
         "lumet",
         {},
         "chip: lumet\nkeys:\n  BLOCK3:\n    file: k32.bin\ncustom_mac: \"AA:CD:EF:01:02:03\"\n",
         {"line 5: custom_mac: CUSTOM_MAC is written by 'BLOCK3' (line 3)"}},
        {"protections burn-key cannot give on the classic chip",
         "lumet",
         {},
         "chip: lumet\nkeys:\n  flash_encryption:\n    file: k32.bin\n    write_protect: false\n",
         {"line 3: flash_encryption: a key under 'flash_encryption' gets both protections or "
          "neither"}},
        {"no second block for a 512-bit key",
         "pellix",
         {"KEY_PURPOSE_1", "HMAC_UP", "KEY_PURPOSE_2", "HMAC_UP", "KEY_PURPOSE_3", "HMAC_UP",
          "KEY_PURPOSE_4", "HMAC_UP"},
         "chip: pellix\nkeys:\n  BLOCK_KEY0:\n    purpose: XTS_AES_256_KEY\n    file: k64.bin\n"
         "  BLOCK_KEY5:\n    purpose: USER\n    file: k32.bin\n",
         {"line 3: BLOCK_KEY0: XTS_AES_256_KEY requires two free keyblocks"}},
    };
    for (const BadManifest& c : cases) {
        SCOPED_TRACE(c.what);
        Chip chip(c.chip);
        // The setup words are name and value pairs. In the case of a bit to clear, the field first
        // gets 2 (0b10); the manifest then asks for 1 (0b01), and since burned bits stay set the
        // result would be 0b11, the value in the expected message.
        if (!c.setup.empty()) {
            std::vector<std::string> burn = {"burn-efuse"};
            burn.insert(burn.end(), c.setup.begin(), c.setup.end());
            chip.burned(burn);
        }
        // Taken after the setup burn, so that only a change made by apply-config counts as a
        // difference.
        const std::string before = chip.file_bytes();
        // Both key files exist in every case, so a case about something else does not also fail on
        // a missing file.
        chip.data_file("k32.bin", bytes_from(1, 32));
        // The 64-byte file is for the 512-bit key, which needs a second block. There the setup
        // gives purposes to blocks 1 to 4 and the manifest claims BLOCK_KEY5, so none is left for
        // the second half.
        chip.data_file("k64.bin", bytes_from(1, 64));
        chip.data_file("m.yaml", c.manifest);
        const ProgramRun r = chip.burn({"apply-config", "m.yaml"});
        EXPECT_EQ(r.code, 2) << r.out << r.err;
        for (const auto& problem : c.problems) {
            EXPECT_NE((r.out + r.err).find(problem), std::string::npos) << problem << "\n"
                                                                        << r.out << r.err;
        }
        // This text belongs to the burn stage, so its absence shows that the refusal came before
        // any burning began.
        EXPECT_EQ(r.out.find("Check all blocks for burn..."), std::string::npos) << r.out;
        EXPECT_EQ(chip.file_bytes(), before);
    }
}

TEST(ApplyConfig, ReadBackMismatchNamesTheEntry) {
    Chip chip("sorvin");
    // The bit of DIS_TWAI, from where the summary places the field.
    const ProgramRun json = chip.run({"summary", "--format", "json", "DIS_TWAI"});
    const auto word_at = json.out.find("\"word\": ");
    const auto pos_at = json.out.find("\"pos\": ");
    ASSERT_NE(word_at, std::string::npos);
    const int bit =
        32 * std::stoi(json.out.substr(word_at + 8)) + std::stoi(json.out.substr(pos_at + 7));
    chip.data_file("m.yaml", "chip: sorvin\nfields:\n  DIS_TWAI: 1\n  DIS_USB_SERIAL_JTAG: 1\n");

    testing::RunSetup setup;
    setup.env["ORVEX_TEST_STUCK_BITS"] = "0:" + std::to_string(bit);
    testing::RunningProgram program(
        chip.dir(),
        testing::virtual_chip("sorvin", chip.file(),
                              {"--do-not-confirm", "apply-config", "m.yaml"}),
        setup);
    const ProgramRun r = program.finish();
    // Part of the burn is on the chip: exit code 3.
    EXPECT_EQ(r.code, 3) << r.out << r.err;
    EXPECT_TRUE(has_line(r.out, "  line 3: DIS_TWAI reads 0b0, the manifest asks for 0b1"))
        << r.out;
    EXPECT_EQ(r.out.find("line 4:"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("The chip does not match the manifest m.yaml."), std::string::npos)
        << r.err;
    EXPECT_EQ(chip.value("DIS_USB_SERIAL_JTAG"), "True");
}

}  // namespace
}  // namespace orvex
