// A burn over the serial link that loses the chip part way: at sampled register writes of a
// two-key burn-key and of an apply-config, on one chip of each shape, the simulator drops the
// link (the chip comes back at the next sync) or goes silent for good, or it is killed mid-burn.
// Every run ends with exit code 3 (2 when the chip reads back as before), an account whose block
// states match the chip, and, for a key left open, a finishing line that, run as printed, gives
// the key the purpose and protections the burn asked for.
#include <gtest/gtest.h>
#include <signal.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "serial/sim_process.h"
#include "support/program_run.h"

namespace orvex::testing {
namespace {

struct FaultRow {
    const char* name;
    const char* chip;
    std::vector<std::string> command;  // after the global options
};

const std::string kManifests[][2] = {
    {"sorvin",
     "chip: sorvin\nfields:\n  DIS_ICACHE: 1\nkeys:\n  BLOCK_KEY0:\n    purpose: XTS_AES_128_KEY\n"
     "    file: k0.bin\n  BLOCK_KEY1:\n    purpose: HMAC_UP\n    file: k1.bin\n"},
    {"rostik",
     "chip: rostik\nfields:\n  DIS_DIRECT_BOOT: 1\nkeys:\n  BLOCK_KEY0_LOW_128:\n"
     "    block: BLOCK_KEY0\n    purpose: XTS_AES_128_KEY_DERIVED_FROM_128_EFUSE_BITS\n"
     "    file: h0.bin\n  BLOCK_KEY0_HI_128:\n    block: BLOCK_KEY0\n"
     "    purpose: SECURE_BOOT_DIGEST\n    file: h1.bin\n"},
    {"lumet",
     "chip: lumet\nfields:\n  DIS_CACHE: 1\nkeys:\n  flash_encryption:\n    file: k0.bin\n"
     "  secure_boot_v1:\n    file: k1.bin\n"},
};

const FaultRow kRows[] = {
    {"sorvin_burn_key",
     "sorvin",
     {"burn-key", "BLOCK_KEY0", "k0.bin", "XTS_AES_128_KEY", "BLOCK_KEY1", "k1.bin", "HMAC_UP"}},
    {"sorvin_apply_config", "sorvin", {"apply-config", "m.yaml"}},
    {"rostik_burn_key",
     "rostik",
     {"burn-key", "BLOCK_KEY0", "h0.bin", "XTS_AES_128_KEY_DERIVED_FROM_128_EFUSE_BITS",
      "BLOCK_KEY0", "h1.bin", "SECURE_BOOT_DIGEST"}},
    {"rostik_apply_config", "rostik", {"apply-config", "m.yaml"}},
    {"lumet_burn_key",
     "lumet",
     {"burn-key", "flash_encryption", "k0.bin", "secure_boot_v1", "k1.bin"}},
    {"lumet_apply_config", "lumet", {"apply-config", "m.yaml"}},
};

void write_inputs(const ScratchDir& dir, const std::string& chip) {
    std::string k0, k1, h0, h1;
    for (int i = 0; i < 32; ++i) {
        k0 += static_cast<char>(0x11 + i);
        k1 += static_cast<char>(0x81 + i);
    }
    for (int i = 0; i < 16; ++i) {
        h0 += static_cast<char>(0x21 + i);
        h1 += static_cast<char>(0x61 + i);
    }
    write_file(dir / "k0.bin", k0);
    write_file(dir / "k1.bin", k1);
    write_file(dir / "h0.bin", h0);
    write_file(dir / "h1.bin", h1);
    for (const auto& manifest : kManifests) {
        if (manifest[0] == chip) write_file(dir / "m.yaml", manifest[1]);
    }
}

std::vector<std::string> over_port(const FaultRow& row, const ScratchDir& dir) {
    std::vector<std::string> args = {
        "--chip", row.chip,          "--port", (dir / "port").string(), "--answer-deadline",
        "0.5",    "--do-not-confirm"};
    args.insert(args.end(), row.command.begin(), row.command.end());
    return args;
}

ProgramRun on_file(const ScratchDir& dir, const std::string& chip, const std::string& file,
                   std::vector<std::string> command) {
    std::vector<std::string> args = {"--chip", chip, "--virt", "--path-efuse-file", file};
    args.insert(args.end(), command.begin(), command.end());
    return run_orvex(dir, args);
}

// Block name -> its words as `dump` shows them, from the file or, while the simulator holds the
// file, over its port.
std::map<std::string, std::string> dump_of(const ScratchDir& dir, const std::string& chip,
                                           const std::string& file, bool from_port = false) {
    std::map<std::string, std::string> blocks;
    const std::string out =
        from_port ? run_orvex(dir, {"--chip", chip, "--port", (dir / "port").string(), "dump"}).out
                  : on_file(dir, chip, file, {"dump"}).out;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        const auto at = line.find(" dump: ");
        if (at == std::string::npos) continue;
        blocks[line.substr(0, line.find(' '))] = line.substr(at + 7);
    }
    return blocks;
}

// The account's lines "  NAME  state", in the order printed.
std::vector<std::pair<std::string, std::string>> account_of(const std::string& err,
                                                            const std::string& heading) {
    std::vector<std::pair<std::string, std::string>> lines;
    const auto at = err.find(heading);
    if (at == std::string::npos) return lines;
    std::istringstream in(err.substr(at + heading.size()));
    for (std::string line; std::getline(in, line) && line.rfind("  ", 0) == 0;) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        std::string state;
        std::getline(words, state);
        lines.emplace_back(name, state.substr(state.find_first_not_of(' ')));
    }
    return lines;
}

// The finishing line the account printed, or nothing.
std::string finishing_line(const std::string& err) {
    const auto at =
        err.find(" without the key file (it burns only the bits named above), run:\n  ");
    if (at == std::string::npos) return {};
    const auto start = err.find("\n  ", at) + 3;
    return err.substr(start, err.find('\n', start) - start);
}

// The blocks the warnings name as holding an open key.
std::set<std::string> open_blocks(const std::string& err) {
    std::set<std::string> names;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
        const auto at = line.find(" holds the new key but ");
        if (at != std::string::npos) names.insert(line.substr(0, at));
    }
    return names;
}

// Runs the printed line word by word ("orvex" is the program under test).
ProgramRun run_finishing_line(const ScratchDir& dir, const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    EXPECT_FALSE(words.empty());
    if (words.empty()) return {};
    words.erase(words.begin());
    return run_orvex(dir, words);
}

nlohmann::json summary_json(const ScratchDir& dir, const std::string& chip,
                            const std::string& file) {
    const ProgramRun r = on_file(dir, chip, file, {"-q", "summary", "--format", "json"});
    return nlohmann::json::parse(r.out, nullptr, false);
}

// Every block state of the account against the chip: `before`, `clean` (the uninterrupted burn)
// and `now` are the chip's dumps.
void check_account_against_chip(const std::vector<std::pair<std::string, std::string>>& account,
                                const std::map<std::string, std::string>& before,
                                const std::map<std::string, std::string>& clean,
                                const std::map<std::string, std::string>& now) {
    for (const auto& [name, state] : account) {
        SCOPED_TRACE(name + ": " + state);
        ASSERT_TRUE(now.count(name)) << "no such block in the dump";
        if (state == "not burned") {
            EXPECT_EQ(now.at(name), before.at(name));
        } else if (state == "burned and read back") {
            // Changed, or as the whole burn leaves it (a read-protected key reads as zeros).
            EXPECT_TRUE(now.at(name) != before.at(name) || now.at(name) == clean.at(name));
        } else {
            EXPECT_EQ(state.rfind("burned but not verified", 0), 0u);
            EXPECT_NE(now.at(name), before.at(name));
            EXPECT_NE(now.at(name), clean.at(name));
        }
    }
}

// After the finishing line, each open key block is protected as the whole burn leaves it, and
// its purpose field (where it has one) holds the purpose asked.
void check_keys_finished(const nlohmann::json& finished, const nlohmann::json& clean,
                         const std::set<std::string>& blocks) {
    for (const std::string& block : blocks) {
        SCOPED_TRACE(block);
        ASSERT_TRUE(finished.contains(block));
        EXPECT_EQ(finished[block]["readable"], clean[block]["readable"]);
        EXPECT_EQ(finished[block]["writeable"], clean[block]["writeable"]);
        const std::string number = block.substr(block.find_first_of("0123456789"));
        const std::string purpose = "KEY_PURPOSE_" + number;
        if (block.rfind("BLOCK_KEY", 0) == 0 && clean.contains(purpose)) {
            EXPECT_EQ(finished[purpose]["value"], clean[purpose]["value"]);
            EXPECT_EQ(finished[purpose]["writeable"], clean[purpose]["writeable"]);
        }
    }
}

class BurnFaultTable : public ::testing::TestWithParam<FaultRow> {};

TEST_P(BurnFaultTable, EveryLostLinkEndsWithAnAccountThatMatchesTheChip) {
    const FaultRow row = GetParam();
    ScratchDir dir;
    write_inputs(dir, row.chip);
    const std::string sim_file = (dir / "sim.bin").string();
    const std::vector<std::string> sim_base = {"--efuse-file", sim_file, "--link",
                                               (dir / "port").string()};

    // The chip before and after the uninterrupted burn, and how many writes that burn takes.
    const auto before = dump_of(dir, row.chip, (dir / "blank.bin").string());
    {
        std::vector<std::string> command = {"--do-not-confirm"};
        command.insert(command.end(), row.command.begin(), row.command.end());
        ASSERT_EQ(on_file(dir, row.chip, (dir / "clean.bin").string(), command).code, 0);
    }
    const auto clean = dump_of(dir, row.chip, (dir / "clean.bin").string());
    const nlohmann::json clean_json = summary_json(dir, row.chip, (dir / "clean.bin").string());
    int writes = 0;
    {
        SimProcess sim(row.chip, sim_base, dir / "stats");
        const ProgramRun r = run_orvex(dir, over_port(row, dir));
        ASSERT_EQ(r.code, 0) << r.err;
        writes = static_cast<int>(sim.stop().at("register_writes"));
        ASSERT_EQ(read_file(dir / "sim.bin"), read_file(dir / "clean.bin"));
    }
    ASSERT_GT(writes, 8);

    // First, last, and spread between: the key blocks come first, BLOCK0 and its protections
    // in the last burns.
    std::set<int> positions = {1,
                               writes / 8,
                               3 * writes / 8,
                               writes / 2,
                               5 * writes / 8,
                               3 * writes / 4,
                               7 * writes / 8,
                               writes - 2,
                               writes};
    int accounts = 0;
    int finished_keys = 0;
    for (const int at : positions) {
        SCOPED_TRACE("link lost at write " + std::to_string(at) + " of " + std::to_string(writes));
        std::filesystem::remove(dir / "sim.bin");
        SimProcess sim(
            row.chip,
            [&] {
                auto options = sim_base;
                options.insert(options.end(), {"--lose-link-at-write", std::to_string(at)});
                return options;
            }(),
            dir / "stats");
        const ProgramRun r = run_orvex(dir, over_port(row, dir));
        const auto now = dump_of(dir, row.chip, sim_file, true);
        if (r.code == 2) {
            // Lost before any block took its program: the chip reads back as before.
            EXPECT_NE(r.err.find("Nothing was burned: the chip reads back as it was before the "
                                 "burn."),
                      std::string::npos)
                << r.err;
            EXPECT_EQ(now, before);
            continue;
        }
        EXPECT_EQ(r.code, 3) << r.out << r.err;
        const auto account =
            account_of(r.err, "What the chip holds now, read back after the failure:\n");
        ASSERT_FALSE(account.empty()) << r.err;
        ++accounts;
        check_account_against_chip(account, before, clean, now);

        const std::string line = finishing_line(r.err);
        const std::set<std::string> open = open_blocks(r.err);
        EXPECT_EQ(line.empty(), open.empty()) << r.err;
        if (line.empty()) continue;
        EXPECT_EQ(line.rfind("orvex --chip " + std::string(row.chip) + " --port ", 0), 0u) << line;
        const ProgramRun finished = run_finishing_line(dir, line);
        EXPECT_EQ(finished.code, 0) << line << "\n" << finished.out << finished.err;
        ++finished_keys;
        sim.stop();
        check_keys_finished(summary_json(dir, row.chip, sim_file), clean_json, open);
        bool every_key_in = true;
        for (const auto& [name, state] : account) {
            if (name != "BLOCK0" && state != "burned and read back") every_key_in = false;
        }
        // A key burn asks nothing of BLOCK0 beyond purposes and protections.
        if (every_key_in && row.command.front() == "burn-key") {
            EXPECT_EQ(read_file(dir / "sim.bin"), read_file(dir / "clean.bin"));
        }
    }
    // The sample met partial burns, and keys left open that the finishing line closed.
    EXPECT_GE(accounts, 4);
    EXPECT_GE(finished_keys, 2);
}

INSTANTIATE_TEST_SUITE_P(OneChipOfEachShape, BurnFaultTable, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

// A chip that goes silent for good, and a simulator killed mid-burn, cannot be read back: the
// account lists what was sent, and a key block confirmed during the burn gets its finishing line,
// which a chip that answers again on the same port takes.
TEST(BurnFaultTable, AChipThatCannotBeReadBackGetsTheAccountOfWhatWasSent) {
    const FaultRow& row = kRows[0];
    for (const bool kill : {false, true}) {
        SCOPED_TRACE(kill ? "simulator killed" : "chip silent for good");
        ScratchDir dir;
        write_inputs(dir, row.chip);
        {
            std::vector<std::string> command = {"--do-not-confirm"};
            command.insert(command.end(), row.command.begin(), row.command.end());
            ASSERT_EQ(on_file(dir, row.chip, (dir / "clean.bin").string(), command).code, 0);
        }
        const std::vector<std::string> sim_base = {"--efuse-file", (dir / "sim.bin").string(),
                                                   "--link", (dir / "port").string()};
        ProgramRun r;
        {
            auto options = sim_base;
            if (kill) {
                options.insert(options.end(), {"--latency-ms", "3"});
            } else {
                options.insert(options.end(), {"--stop-after-writes", "70"});
            }
            SimProcess sim(row.chip, options, dir / "stats");
            if (kill) {
                RunningProgram program(dir, over_port(row, dir));
                // BLOCK_KEY1 (BLOCK5) is burned first and confirmed; then the simulator goes.
                ASSERT_TRUE(program.wait_for_output("BURN BLOCK5  - OK")) << "no key burned";
                sim.kill();
                r = program.finish();
            } else {
                r = run_orvex(dir, over_port(row, dir));
            }
        }
        EXPECT_EQ(r.code, 3) << r.out << r.err;
        EXPECT_NE(r.err.find("The chip cannot be read back: "), std::string::npos) << r.err;
        const auto account = account_of(
            r.err, "What was sent to the chip, which could not be read back to verify it:\n");
        ASSERT_EQ(account.size(), 3u) << r.err;
        EXPECT_EQ(account[0],
                  (std::pair<std::string, std::string>{"BLOCK_KEY1", "burned and read back"}));
        EXPECT_EQ(account[2], (std::pair<std::string, std::string>{"BLOCK0", "not burned"}));
        EXPECT_EQ(open_blocks(r.err), std::set<std::string>{"BLOCK_KEY1"}) << r.err;
        const std::string line = finishing_line(r.err);
        ASSERT_FALSE(line.empty()) << r.err;

        SimProcess again(row.chip, sim_base, dir / "stats2");
        const ProgramRun finished = run_finishing_line(dir, line);
        EXPECT_EQ(finished.code, 0) << line << "\n" << finished.out << finished.err;
        again.stop();
        check_keys_finished(summary_json(dir, row.chip, (dir / "sim.bin").string()),
                            summary_json(dir, row.chip, (dir / "clean.bin").string()),
                            {"BLOCK_KEY1"});
    }
}

}  // namespace
}  // namespace orvex::testing
