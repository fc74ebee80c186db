// export-config through the built program on virtual chips: what a manifest holds after values
// were burned with the single commands, what it leaves out, and where it goes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/virtual_chip_runs.h"

namespace orvex {
namespace {

using testing::Chip;
using testing::has_line;
using testing::ProgramRun;

// The manifest export-config writes into a file.
std::string exported(const Chip& chip, const std::vector<std::string>& options = {}) {
    // The relative name ends up in the chip's folder, where it is read back below. A later call
    // overwrites the same m.yaml, so callers keep the returned text and not the file.
    std::vector<std::string> command = {"export-config", "--file", "m.yaml"};
    command.insert(command.end(), options.begin(), options.end());
    const ProgramRun r = chip.run(command);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    return testing::read_file(chip.dir() / "m.yaml");
}

// Bytes 0xa0 to 0xbf in rising order, all different, so that a piece of the key or its byte order
// can be recognised in a text.
std::string key32() {
    std::string key;
    for (int i = 0; i < 32; ++i) key += static_cast<char>(0xa0 + i);
    return key;
}

struct ExportCase {
    const char* chip;
    std::vector<std::vector<std::string>> burns;  // single commands, {KEY} is a 32-byte key file
    std::vector<std::string> lines;               // lines the manifest holds
};

// The expected lines cover the protections that came along with the burns as well as the values.
// On sorvin, WR_DIS 0x01000100 has bits 8 and 24 set, beside a comment naming two protected items,
// and RD_DIS has bit 1 set. The custom MAC is burned in capitals and exported in small letters.
TEST(ExportConfig, WritesWhatTheSingleCommandsBurned) {
    const std::vector<ExportCase> cases = {
        {"sorvin",
         {{"burn-efuse", "DIS_USB_SERIAL_JTAG", "1", "WDT_BOOT_TIMEOUT_SEL", "2"},
          {"burn-key", "BLOCK_KEY1", "{KEY}", "HMAC_UP"},
          {"burn-custom-mac", "AA:CD:EF:01:02:03"}},
         {"chip: sorvin", "fields:", "  DIS_USB_SERIAL_JTAG: 1", "  WDT_BOOT_TIMEOUT_SEL: \"2 s\"",
          "  # Write-protected: KEY_PURPOSE_1, BLOCK_KEY1", "  WR_DIS: 0x01000100",
          "  RD_DIS: 0b0000010", "keys:", "  BLOCK_KEY1:", "    purpose: HMAC_UP",
          "custom_mac: \"aa:cd:ef:01:02:03\""}},
        {"rostik",
         {{"burn-key", "BLOCK_KEY0", "{KEY}", "XTS_AES_128_KEY", "--no-read-protect"}},
         {"chip: rostik", "  BLOCK_KEY0:", "    purpose: XTS_AES_128_KEY",
          "    read_protect: false", "  WR_DIS: 0x00000080"}},
        {"lumet",
         {{"burn-efuse", "SPI_PAD_CONFIG_CLK", "6", "XPD_SDIO_FORCE", "1"},
          {"burn-key", "flash_encryption", "{KEY}"}},
         {"chip: lumet", "  SPI_PAD_CONFIG_CLK: 6", "  XPD_SDIO_FORCE: 1",
          "  flash_encryption:", "  RD_DIS: 0b001"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chip);
        Chip chip(c.chip);
        const std::string key_file = chip.data_file("key.bin", key32());
        for (auto burn : c.burns) {
            for (auto& word : burn) {
                if (word == "{KEY}") word = key_file;
            }
            chip.burned(burn);
        }
        const std::string manifest = exported(chip);
        for (const auto& line : c.lines) EXPECT_TRUE(has_line(manifest, line)) << line << manifest;
        // Key bytes never, factory data never.
        EXPECT_EQ(manifest.find("a0a1a2"), std::string::npos) << manifest;
        // The key is looked for in both hexadecimal forms, packed and with spaces between the
        // bytes.
        EXPECT_EQ(manifest.find("a1 a2 a3"), std::string::npos) << manifest;
        // The newline and two spaces tie the match to a field entry, so the custom_mac line cannot
        // trigger it.
        EXPECT_EQ(manifest.find("\n  MAC:"), std::string::npos) << manifest;
    }
}

// The same block is exported before and after read protection, so its absence the second time can
// only come from the protection.
TEST(ExportConfig, LeavesReadProtectedValuesOutAndNamesThem) {
    Chip chip("sorvin");
    const std::string data = chip.data_file("data.bin", key32());
    chip.burned({"burn-block-data", "BLOCK_SYS_DATA2", data});
    // The value is written last byte first: key32 ends in bc bd be bf, so the number starts with
    // 0xbfbebdbc.
    EXPECT_TRUE(exported(chip).find("  BLOCK_SYS_DATA2: 0xbfbebdbc") != std::string::npos);
    chip.burned({"read-protect-efuse", "BLOCK_SYS_DATA2"});
    const std::string manifest = exported(chip);
    // The two spaces and the colon match an entry only; the comment that names the block has
    // neither.
    EXPECT_EQ(manifest.find("  BLOCK_SYS_DATA2:"), std::string::npos) << manifest;
    EXPECT_TRUE(has_line(manifest, "# Read-protected, so left out: BLOCK_SYS_DATA2")) << manifest;
}

// On a blank chip the plain export shrinks to its header and the chip line, without even an empty
// "fields:". With --all the same chip lists zero values, unused key blocks with purpose USER and a
// zero MAC.
TEST(ExportConfig, AllIsATemplateOfEveryFieldAndKeyBlock) {
    Chip chip("sorvin");
    EXPECT_EQ(exported(chip),
              "# eFuse manifest of a sorvin chip, written by 'orvex export-config'.\n"
              "# Apply it with 'orvex --chip sorvin apply-config FILE'.\n"
              "chip: sorvin\n");
    const std::string all = exported(chip, {"--all"});
    for (const char* line : {"  DIS_TWAI: 0", "  WR_DIS: 0x00000000", "  BLOCK_KEY5:",
                             "    purpose: USER", "custom_mac: \"00:00:00:00:00:00\""}) {
        EXPECT_TRUE(has_line(all, line)) << line << all;
    }
    // Only the start of the description is pinned, so this is a search for a part of a line.
    EXPECT_TRUE(all.find("  # Disable the TWAI") != std::string::npos) << all;  // description
}

// On standard output the manifest stands alone, a YAML document a script can read as it is: the
// version line and the banner go to standard error. Other commands keep their output.
TEST(ExportConfig, StandardOutputHoldsTheManifestAlone) {
    Chip chip("lumet");
    chip.burned({"burn-efuse", "XPD_SDIO_FORCE", "1"});
    const std::string manifest = exported(chip);
    // Three ways to ask for standard output: no option, and "-" as a separate or a joined word.
    // They have 1, 3 and 2 words, so the size in the trace tells them apart.
    for (const auto& command : std::vector<std::vector<std::string>>{
             {"export-config"}, {"export-config", "--file", "-"}, {"export-config", "--file=-"}}) {
        SCOPED_TRACE(command.size());
        const ProgramRun r = chip.run(command);
        ASSERT_EQ(r.code, 0) << r.err;
        // Compared with the file's whole text, so a single extra line on standard output fails.
        EXPECT_EQ(r.out, manifest);
        EXPECT_TRUE(has_line(r.err, "=== Run \"export-config\" command ===")) << r.err;
        EXPECT_NE(r.err.find("orvex v"), std::string::npos) << r.err;
    }
    // The counterpart: summary must still print its banner on standard output, which would break
    // if the banner were moved for every command.
    const ProgramRun summary = chip.run({"summary", "--format", "value_only", "XPD_SDIO_FORCE"});
    EXPECT_TRUE(has_line(summary.out, "=== Run \"summary\" command ===")) << summary.out;
}

}  // namespace
}  // namespace orvex
