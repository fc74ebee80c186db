#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "records/store_fixture.h"

// The records commands as a user runs them, on both back ends.
namespace orvex::testing {
namespace {

using provision::RecordStore;

class RecordsCommandTest : public StoreTest {
  protected:
    ProgramRun records(std::vector<std::string> words) {
        words.insert(words.begin(), "records");
        words.push_back("--records");
        words.push_back(location_);
        return run_program(dir_, words);
    }
};
ORVEX_ON_BOTH_STORES(RecordsCommandTest);

// Rows of a CSV text, read by Python's csv module (a reader that is not ours).
std::vector<std::vector<std::string>> csv_rows(const ScratchDir& dir, const std::string& text) {
    write_file(dir / "export.csv", text);
    write_file(dir / "read.py",
               "import csv, json, sys\n"
               "with open(sys.argv[1], newline='') as f:\n"
               "    print(json.dumps(list(csv.reader(f, strict=True))))\n");
    const std::string command = "python3 " + shell_word((dir / "read.py").string()) + " " +
                                shell_word((dir / "export.csv").string()) + " > " +
                                shell_word((dir / "rows.json").string());
    if (std::system(command.c_str()) != 0) return {};
    return nlohmann::json::parse(read_file(dir / "rows.json"));
}

TEST_P(RecordsCommandTest, PoolsAreMadeAndShown) {
    ASSERT_EQ(records({"init"}).code, 0);
    auto run = records({"pool", "add", "macs", "--macs", "02:00:00:00:00:00-02:00:00:00:00:ff"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("added 256 MAC addresses"), std::string::npos) << run.out;
    ASSERT_EQ(records({"pool", "add", "serials", "--numbers", "1000-1999"}).code, 0);
    RecordStore::open(location_).reserve("board-1", {"macs", "serials"});

    run = records({"pool", "status"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("macs     mac     02:00:00:00:00:00-02:00:00:00:00:ff  256   1"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("serials  number  1000-1999"), std::string::npos) << run.out;

    const struct {
        std::vector<std::string> words;
        const char* error;
    } refused[] = {
        {{"pool", "add", "x", "--numbers", "9-1"}, "ends before it starts"},
        {{"pool", "add", "x", "--macs", "02:00:00:00:00-02:00:00:00:00:05"},
         "is not a MAC address"},
        {{"pool", "add", "x", "--numbers", "1-99999999999999999999"}, "larger than a pool holds"},
        {{"pool", "add", "x", "--numbers", "1-2", "--macs", "02:00:00:00:00:00-02:00:00:00:00:01"},
         "Give one of '--macs' and '--numbers'"},
        {{"pool", "add", "serials", "--numbers", "1500-2500"}, "overlaps 1000-1999"},
        {{"pool", "add", "bad name", "--numbers", "1-2"}, "Invalid pool name"},
        {{"pool", "remove", "macs"}, "No such command 'records pool remove'"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.words.back());
        run = records(c.words);
        EXPECT_EQ(run.code, 2);
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    }
}

TEST_P(RecordsCommandTest, RecordsAreListedShownExportedAndVerified) {
    ASSERT_EQ(records({"init"}).code, 0);
    {
        RecordStore store = RecordStore::open(location_);
        store.add_pool("macs", provision::PoolKind::mac, {0x020000000000, 0x0200000000ff});
        store.reserve("board-1", {"macs"});
        // Written before the burn: no end yet, and a secure-boot digest has no fingerprint.
        auto started = attempt("board-1", "started");
        started.ended.clear();
        started.burned_keys.push_back({"BLOCK_KEY1", "SECURE_BOOT_DIGEST0", ""});
        store.append(started);
        store.append(attempt("board-1", "done"));
        auto failed = attempt("board-2", "refused");
        failed.error = "The board's identity is blank,\nso it cannot be told apart";
        store.append(failed);
    }

    auto run = records({"list"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("board-2  refused"), std::string::npos) << run.out;

    run = records({"show", "board-1"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("macs  02:00:00:00:00:00  reserved"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Record 2: done"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("keys: BLOCK_KEY0 XTS_AES_128_KEY sha256:ffff"), std::string::npos);
    EXPECT_NE(run.out.find("Record 1: started, 20"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Z, not ended, station station-1, operator tester"), std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find(" to , "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("sha256:" + std::string(64, 'f') + "; BLOCK_KEY1 SECURE_BOOT_DIGEST0\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("sha256:\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("sha256:;"), std::string::npos) << run.out;
    run = records({"show", "board-9"});
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("knows no board board-9"), std::string::npos) << run.err;

    run = records({"export", "--format", "csv"});
    ASSERT_EQ(run.code, 0) << run.err;
    const auto rows = csv_rows(dir_, run.out);
    ASSERT_EQ(rows.size(), 4u) << run.out;
    ASSERT_EQ(rows[0].size(), 18u);
    EXPECT_EQ(rows[0][8], "board");
    EXPECT_EQ(rows[3][8], "board-2");
    EXPECT_EQ(rows[3][14], "refused");
    EXPECT_EQ(rows[3][15], "The board's identity is blank,\nso it cannot be told apart");
    EXPECT_EQ(rows[2][11], "CUSTOM_MAC=02:00:00:00:00:01; USER_DATA=serial, \"1000\"");

    run = records({"export", "--format", "json"});
    ASSERT_EQ(run.code, 0) << run.err;
    const auto json = nlohmann::json::parse(run.out);
    ASSERT_EQ(json.size(), 3u);
    EXPECT_EQ(json[1]["burned"]["keys"][0]["purpose"], "XTS_AES_128_KEY");
    // The same fields, empty, for a record not ended and a digest: scripts read every field.
    EXPECT_EQ(json[0]["ended"], "");
    EXPECT_EQ(json[0]["burned"]["keys"][1], nlohmann::json({{"block", "BLOCK_KEY1"},
                                                            {"purpose", "SECURE_BOOT_DIGEST0"},
                                                            {"fingerprint", ""}}));
    EXPECT_EQ(json[1]["escrow"][0]["cms"], "-----BEGIN CMS-----\nMIIB\n-----END CMS-----\n");
    run = records({"export", "--format", "json", "--since", "2999-01-01"});
    EXPECT_EQ(run.out, "[]\n");
    run = records({"export", "--since", "yesterday"});
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("Invalid value for '--since'"), std::string::npos) << run.err;

    run = records({"verify"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("Every record fits the chain (3 records)"), std::string::npos);
    tamper("UPDATE records SET result = 'done' WHERE sequence = 3");
    run = records({"verify"});
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("Record 3 does not fit the chain: its contents do not match its hash"),
              std::string::npos)
        << run.err;
}

TEST_P(RecordsCommandTest, TheStoreIsNamedByTheVariableAndNoChipIsTouched) {
    // A port that does not exist and a virtual chip's file: neither is opened or made.
    const auto run = run_program_with(dir_,
                                      {"--port", "/dev/no-such-port", "--virt", "--path-efuse-file",
                                       "chip.bin", "records", "init"},
                                      {.env = {{"ORVEX_RECORDS", location_}}});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("Made the record store"), std::string::npos) << run.out;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "chip.bin"));
    EXPECT_EQ(run.out.find("Connecting"), std::string::npos) << run.out;

    const auto missing = run_program(dir_, {"records", "list"});
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.err.find("Missing option '--records'"), std::string::npos) << missing.err;
}

TEST(RecordsCommand, AStoreThatCannotBeUsedEndsWithExitCode2) {
    ScratchDir dir;
    write_file(dir / "garbage.db", std::string(4096, 'x'));
    const struct {
        std::string store;
        const char* error;
    } cases[] = {
        {"garbage.db", "The record store garbage.db is corrupt"},
        {"missing.db", "Cannot open the record store missing.db"},
        {"postgresql://127.0.0.1:1/records", "Cannot reach the record store"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.store);
        const auto run = run_program(dir, {"records", "pool", "status", "--records", c.store});
        EXPECT_EQ(run.code, 2);
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace orvex::testing
