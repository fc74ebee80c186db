// Boards of orvex-sim differ: each new board has its own factory identity, given ones are what
// orvex reads back, and the programming log shows which key a board received.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "serial/sim_process.h"

namespace orvex::testing {
namespace {

// One field as `summary --format value_only` gives it over the simulator's port.
std::string read_value(const ScratchDir& dir, const SimProcess& sim, const std::string& chip,
                       const std::string& field) {
    const ProgramRun run = run_orvex(dir, {"-q", "--chip", chip, "--port", sim.device(), "summary",
                                           "--format", "value_only", field});
    EXPECT_EQ(run.code, 0) << run.err;
    return run.out;
}

TEST(SimulatedBoards, NewBoardsDifferAndGivenIdentitiesAreReadBack) {
    ScratchDir dir;
    std::string first_mac;
    std::string first_id;
    {
        SimProcess a("sorvin", {"--efuse-file", (dir / "a.bin").string()}, dir / "stats",
                     SimProcess::Identity::drawn);
        SimProcess b("sorvin", {}, dir / "stats-b", SimProcess::Identity::drawn);
        first_mac = read_value(dir, a, "sorvin", "MAC");
        first_id = read_value(dir, a, "sorvin", "OPTIONAL_UNIQUE_ID");
        EXPECT_NE(first_mac, read_value(dir, b, "sorvin", "MAC"));
        EXPECT_NE(first_id, read_value(dir, b, "sorvin", "OPTIONAL_UNIQUE_ID"));
        EXPECT_NE(first_mac, "00:00:00:00:00:00 (OK)\n");
    }
    {
        // The board keeps its identity in its file: a second start draws nothing new.
        SimProcess again("sorvin", {"--efuse-file", (dir / "a.bin").string()}, dir / "stats",
                         SimProcess::Identity::drawn);
        EXPECT_EQ(read_value(dir, again, "sorvin", "MAC"), first_mac);
        EXPECT_EQ(read_value(dir, again, "sorvin", "OPTIONAL_UNIQUE_ID"), first_id);
    }
    {
        SimProcess given(
            "sorvin",
            {"--mac", "02:11:22:33:44:55", "--unique-id", "00112233445566778899aabbccddeeff"},
            dir / "stats");
        EXPECT_EQ(read_value(dir, given, "sorvin", "MAC"), "02:11:22:33:44:55 (OK)\n");
        EXPECT_EQ(read_value(dir, given, "sorvin", "OPTIONAL_UNIQUE_ID"),
                  "00 11 22 33 44 55 66 77 88 99 aa bb cc dd ee ff\n");
    }
    {
        // A chip without a unique id field: the factory MAC alone, here with its CRC.
        SimProcess lumet("lumet", {"--mac", "02:11:22:33:44:55"}, dir / "stats");
        EXPECT_EQ(read_value(dir, lumet, "lumet", "MAC"), "02:11:22:33:44:55 (CRC 0xd6 OK)\n");
        SimProcess blank("sorvin", {}, dir / "stats-b");  // --blank-identity
        EXPECT_EQ(read_value(dir, blank, "sorvin", "MAC"), "00:00:00:00:00:00 (OK)\n");
    }
}

TEST(SimulatedBoards, IdentityOptionsThatDoNotFitAreRefused) {
    const std::vector<std::vector<std::string>> cases = {
        {"--chip", "lumet", "--unique-id", "0011223344556677"},
        {"--chip", "sorvin", "--unique-id", "0011"},
        {"--chip", "sorvin", "--mac", "03:11:22:33:44:55"},
        {"--chip", "sorvin", "--mac", "02:11:22:33:44"},
    };
    for (const auto& args : cases) {
        std::string command = shell_word(ORVEX_SIM_BINARY);
        for (const std::string& arg : args) command += " " + shell_word(arg);
        command += " >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << command;
    }
}

TEST(SimulatedBoards, ProgrammingLogHoldsTheKeyOfItsBlock) {
    ScratchDir dir;
    std::string key;
    for (int i = 0; i < 32; ++i) key += static_cast<char>(0x40 + 3 * i);
    write_file(dir / "key.bin", key);
    SimProcess sim("sorvin", {"--program-log", (dir / "program.log").string()}, dir / "stats");
    const ProgramRun burn =
        run_orvex(dir, {"--chip", "sorvin", "--port", sim.device(), "--do-not-confirm", "burn-key",
                        "BLOCK_KEY0", "key.bin", "XTS_AES_128_KEY"});
    ASSERT_EQ(burn.code, 0) << burn.out << burn.err;
    // An XTS key is stored with its bytes reversed; the log gives the block lowest address first.
    std::string expected = "BLOCK_KEY0 ";
    char hex[3];
    for (auto it = key.rbegin(); it != key.rend(); ++it) {
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(*it));
        expected += hex;
    }
    const std::string log = read_file(dir / "program.log");
    EXPECT_NE(log.find(expected + "\n"), std::string::npos) << log;
    // orvex itself shows the key nowhere.
    EXPECT_EQ(burn.out.find(expected.substr(11, 16)), std::string::npos);
}

}  // namespace
}  // namespace orvex::testing
