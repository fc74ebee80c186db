// identify: a board's identity and security state on every chip, blank boards told as such, and
// over orvex-sim the identity the simulated board was given.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "serial/sim_process.h"
#include "support/program_run.h"

namespace orvex::testing {
namespace {

// Each chip with the length of its unique id (0: none) and the fields that switch on flash
// encryption, secure boot and disable download mode, as its definition file names them.
struct ChipRow {
    const char* chip;
    std::size_t unique_id_bytes;
    const char* crypt;
    const char* secure_boot;
    const char* no_download;
};

const ChipRow kChips[] = {
    {"lumet", 0, "FLASH_CRYPT_CNT", "ABS_DONE_1", "UART_DOWNLOAD_DIS"},
    {"rostik", 8, "SPI_BOOT_CRYPT_CNT", "SECURE_BOOT_EN", "DIS_DOWNLOAD_MODE"},
    {"sorvin", 16, "SPI_BOOT_CRYPT_CNT", "SECURE_BOOT_EN", "DIS_DOWNLOAD_MODE"},
    {"ulvar", 16, "SPI_BOOT_CRYPT_CNT", "SECURE_BOOT_EN", "DIS_DOWNLOAD_MODE"},
    {"vesko", 16, "SPI_BOOT_CRYPT_CNT", "SECURE_BOOT_EN", "DIS_DOWNLOAD_MODE"},
    {"tamsk", 16, "SPI_BOOT_CRYPT_CNT", "SECURE_BOOT_EN", "DIS_DOWNLOAD_MODE"},
    {"wexa", 16, "FLASH_CRYPT_CNT", "SECURE_BOOT_EN", "DIS_DOWNLOAD_MODE"},
    {"ysolt", 16, "SPI_BOOT_CRYPT_CNT", "SECURE_BOOT_EN", "DIS_DOWNLOAD_MODE"},
    {"zerret", 16, "SPI_BOOT_CRYPT_CNT", "SECURE_BOOT_EN", "DIS_DOWNLOAD_MODE"},
    {"bramik", 16, "SPI_BOOT_CRYPT_CNT", "SECURE_BOOT_EN", "DIS_DOWNLOAD_MODE"},
    {"cadrel", 16, "SPI_BOOT_CRYPT_CNT", "SECURE_BOOT_EN", "DIS_DOWNLOAD_MODE"},
    {"pellix", 16, "SPI_BOOT_CRYPT_CNT", "SECURE_BOOT_EN", "DIS_DOWNLOAD_MODE"},
    {"quarn", 16, "SPI_BOOT_CRYPT_CNT", "SECURE_BOOT_EN", "DIS_DOWNLOAD_MODE"},
    {"dovrin", 16, "SPI_BOOT_CRYPT_CNT", "SECURE_BOOT_EN", "DIS_DOWNLOAD_MODE"},
};

const std::string kBlankText =
    "The board's identity is blank: its factory MAC and unique id are all zero, so it cannot be "
    "told apart from another board.";

class IdentifyEveryChip : public ::testing::TestWithParam<ChipRow> {};

TEST_P(IdentifyEveryChip, BlankBoardThenSecurityStateFollowsTheBurns) {
    const ChipRow row = GetParam();
    ScratchDir dir;
    const std::vector<std::string> chip = {
        "-q", "--chip", row.chip, "--virt", "--path-efuse-file", "chip.bin"};
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), chip.begin(), chip.end());
        return run_program(dir, args);
    };
    const ProgramRun text = run({"identify"});
    ASSERT_EQ(text.code, 0) << text.err;
    EXPECT_NE(text.out.find("Factory MAC:      00:00:00:00:00:00\n"), std::string::npos);
    EXPECT_NE(text.out.find(kBlankText), std::string::npos) << text.out;
    const ProgramRun refused = run({"identify", "--require-identity"});
    EXPECT_EQ(refused.code, 2);
    EXPECT_NE(refused.err.find(kBlankText), std::string::npos) << refused.err;

    auto json = [&] {
        const ProgramRun r = run({"identify", "--format", "json"});
        EXPECT_EQ(r.code, 0) << r.err;
        return nlohmann::json::parse(r.out);
    };
    nlohmann::json id = json();
    std::string display = row.chip;
    for (char& c : display) c = static_cast<char>(std::toupper(c));
    EXPECT_EQ(id.at("chip"), display);
    EXPECT_EQ(id.at("blank"), true);
    if (row.unique_id_bytes == 0) {
        EXPECT_TRUE(id.at("unique_id").is_null());
    } else {
        EXPECT_EQ(id.at("unique_id"), std::string(2 * row.unique_id_bytes, '0'));
    }
    EXPECT_EQ(id.at("flash_encryption"), false);
    EXPECT_EQ(id.at("secure_boot"), false);
    EXPECT_EQ(id.at("download_mode"), "enabled");

    const ProgramRun burn = run({"--do-not-confirm", "burn-efuse", row.crypt, "1", row.secure_boot,
                                 "1", row.no_download, "1"});
    ASSERT_EQ(burn.code, 0) << burn.out << burn.err;
    id = json();
    EXPECT_EQ(id.at("flash_encryption"), true);
    EXPECT_EQ(id.at("secure_boot"), true);
    EXPECT_EQ(id.at("download_mode"), "disabled");
}

INSTANTIATE_TEST_SUITE_P(Chips, IdentifyEveryChip, ::testing::ValuesIn(kChips),
                         [](const auto& info) { return std::string(info.param.chip); });

TEST(Identify, OverTheSimulatorShowsTheGivenIdentity) {
    ScratchDir dir;
    SimProcess sim(
        "sorvin", {"--mac", "02:11:22:33:44:55", "--unique-id", "00112233445566778899aabbccddeeff"},
        dir / "stats");
    const ProgramRun run = run_orvex(
        dir, {"-q", "--port", sim.device(), "identify", "--format", "json", "--require-identity"});
    ASSERT_EQ(run.code, 0) << run.err;
    const nlohmann::json id = nlohmann::json::parse(run.out);
    EXPECT_EQ(id.at("chip"), "SORVIN");
    EXPECT_EQ(id.at("revision"), "v0.4");
    EXPECT_EQ(id.at("factory_mac"), "02:11:22:33:44:55");
    EXPECT_EQ(id.at("unique_id"), "00112233445566778899aabbccddeeff");
    EXPECT_EQ(id.at("blank"), false);

    const ProgramRun text = run_orvex(dir, {"-q", "--port", sim.device(), "identify"});
    EXPECT_EQ(text.out,
              "Chip:             SORVIN (revision v0.4)\n"
              "Factory MAC:      02:11:22:33:44:55\n"
              "Unique id:        00112233445566778899aabbccddeeff\n"
              "Flash encryption: off\n"
              "Secure boot:      off\n"
              "Download mode:    enabled\n");
}

}  // namespace
}  // namespace orvex::testing
