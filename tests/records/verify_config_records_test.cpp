// verify-config with a record store, on both back ends: a board is found by its identity and
// compared with what the store recorded of it. The records are made through the store's own
// interface, as a provisioning run would make them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "records/store_fixture.h"
#include "support/virtual_chip_runs.h"

namespace orvex::testing {
namespace {

using provision::AttemptRecord;
using provision::RecordStore;

const char* const MAC = "02:11:22:33:44:55";
const char* const UNIQUE_ID = "00112233445566778899aabbccddeeff";
const std::string BOARD = std::string("sorvin/") + MAC + "/" + UNIQUE_ID;

// The product's manifest, its MAC from the pool "macs"; the board was burned with the value
// the store gave it (APPLIED).
const char* const MANIFEST =
    "chip: sorvin\n"
    "fields:\n"
    "  DIS_TWAI: 1\n"
    "keys:\n"
    "  BLOCK_KEY0:\n"
    "    purpose: XTS_AES_128_KEY\n"
    "    file: xts.bin\n"
    "  BLOCK_KEY2:\n"
    "    purpose: USER\n"
    "    file: user.bin\n"
    "    read_protect: false\n"
    "custom_mac: {pool: macs}\n";
const std::string APPLIED = [] {
    std::string text = MANIFEST;
    return text.replace(text.find("{pool: macs}"), 12, "\"02:00:00:00:00:00\"");
}();

std::string counting(int first) {
    std::string bytes;
    for (int i = 0; i < 32; ++i) bytes += static_cast<char>(first + i);
    return bytes;
}

// SHA-256 of a file, by sha256sum.
std::string sha256_of(const std::filesystem::path& file) {
    const ScratchDir out;
    const std::string command =
        "sha256sum " + shell_word(file.string()) + " > " + shell_word((out / "sum").string());
    EXPECT_EQ(std::system(command.c_str()), 0);
    return read_file(out / "sum").substr(0, 64);
}

// The chip's eFuse file as the simulator makes it for a board with this identity.
void give_identity(const Chip& chip) {
    std::filesystem::remove(chip.file());
    const std::string command = std::string("timeout 1 ") + ORVEX_SIM_BINARY +
                                " --chip sorvin --efuse-file " + shell_word(chip.file().string()) +
                                " --mac " + MAC + " --unique-id " + UNIQUE_ID + " >/dev/null 2>&1";
    (void)std::system(command.c_str());  // stopped by timeout once it has made the file
    ASSERT_TRUE(std::filesystem::exists(chip.file()));
}

class VerifyWithRecords : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        give_identity(chip_);
        chip_.data_file("xts.bin", counting(0x10));
        chip_.data_file("user.bin", counting(0x70));
        chip_.data_file("m.yaml", MANIFEST);
        chip_.data_file("applied.yaml", APPLIED);
        const ProgramRun applied = chip_.burn({"apply-config", "applied.yaml"});
        ASSERT_EQ(applied.code, 0) << applied.out << applied.err;
    }

    // A store holding what provisioning this board would have left: its MAC from the pool,
    // burned, and the records of the attempt. `change` alters the last record first.
    void recorded(const std::function<void(AttemptRecord&)>& change = {}) {
        RecordStore store = made_store();
        store.add_pool("macs", provision::PoolKind::mac, {0x020000000000, 0x0200000000ff});
        store.reserve(BOARD, {"macs"});
        store.mark_burned(BOARD, "macs", 0x020000000000);
        AttemptRecord record = attempt(BOARD, "started");
        record.allocated = {{"macs", "02:00:00:00:00:00"}};
        record.burned_fields = {};
        record.burned_keys = {};
        record.escrow = {};
        store.append(record);
        record.result = "done";
        record.burned_fields = {{"DIS_TWAI", "1"}, {"custom_mac", "02:00:00:00:00:00"}};
        record.burned_keys = {{"BLOCK_KEY0", "XTS_AES_128_KEY", sha256_of(chip_.dir() / "xts.bin")},
                              {"BLOCK_KEY2", "USER", sha256_of(chip_.dir() / "user.bin")}};
        if (change) change(record);
        store.append(record);
    }

    ProgramRun verify(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> words = {"verify-config", "m.yaml", "--records", location_};
        words.insert(words.end(), extra.begin(), extra.end());
        return chip_.run(words);
    }

    Chip chip_{"sorvin"};
};
ORVEX_ON_BOTH_STORES(VerifyWithRecords);

TEST_P(VerifyWithRecords, ABoardThatMatchesItsRecordPasses) {
    recorded();
    const std::string file = chip_.file_bytes();
    const ProgramRun r = verify();
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("(board " + BOARD + "):"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("record 2: done"), std::string::npos) << r.out;
    // The readable key's fingerprint was compared; the read-protected one's could not be.
    EXPECT_NE(r.out.find("purpose USER, sha256:" + sha256_of(chip_.dir() / "user.bin") +
                         "  purpose USER, sha256:"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("matches (read-protected: the fingerprint is not compared)"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("matches (pool macs)"), std::string::npos) << r.out;
    EXPECT_TRUE(has_line(r.out, "The board matches the manifest m.yaml.")) << r.out;
    EXPECT_EQ(chip_.file_bytes(), file);

    const ProgramRun json =
        chip_.run({"-q", "verify-config", "m.yaml", "--records", location_, "--format", "json"});
    ASSERT_EQ(json.code, 0) << json.err;
    const nlohmann::json doc = nlohmann::json::parse(json.out);
    EXPECT_EQ(doc["board"], BOARD);
    EXPECT_EQ(doc["matches"], true);
    std::set<std::string> sources;
    for (const auto& check : doc["checks"]) sources.insert(check["source"]);
    EXPECT_EQ(sources, (std::set<std::string>{"manifest", "record", "record 2", "store"}));
}

// Each way a record can disagree with the board, in a store of its own: the run names it.
TEST_P(VerifyWithRecords, ARecordThatDiffersFromTheBoardIsNamed) {
    struct Case {
        const char* what;
        std::function<void(AttemptRecord&)> change;
        const char* named;
    };
    const std::vector<Case> cases = {
        {"another key's fingerprint",
         [](AttemptRecord& r) { r.burned_keys[1].fingerprint = std::string(64, 'e'); },
         "BLOCK_KEY2 (record 2)"},
        {"another purpose", [](AttemptRecord& r) { r.burned_keys[0].purpose = "HMAC_UP"; },
         "BLOCK_KEY0 (record 2)"},
        {"another MAC", [](AttemptRecord& r) { r.burned_fields[1].value = "02:00:00:00:00:05"; },
         "custom_mac (record 2)"},
        {"an attempt that did not end well", [](AttemptRecord& r) { r.result = "partly burned"; },
         "last attempt (record)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        location_ = new_location();
        recorded(c.change);
        const ProgramRun r = verify();
        EXPECT_EQ(r.code, 2) << r.out << r.err;
        EXPECT_TRUE(has_line(r.err, std::string("The board does not match the manifest m.yaml: "
                                                "1 difference, ") +
                                        c.named + "."))
            << r.err << r.out;
    }

    // The store gave the board another MAC than it holds: the manifest's entry differs (the
    // record's row, the same check, is not repeated).
    location_ = new_location();
    {
        RecordStore store = made_store();
        store.add_pool("macs", provision::PoolKind::mac, {0x020000000001, 0x0200000000ff});
        store.reserve(BOARD, {"macs"});
        store.mark_burned(BOARD, "macs", 0x020000000001);
        AttemptRecord record = attempt(BOARD, "done");
        record.burned_fields = {{"custom_mac", "02:00:00:00:00:01"}};
        record.burned_keys = {};
        store.append(record);
    }
    ProgramRun r = verify();
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(has_line(r.err,
                         "The board does not match the manifest m.yaml: 1 difference, custom_mac "
                         "(line 12)."))
        << r.err << r.out;

    // A store that knows nothing of the board, and one that only reserved its MAC.
    location_ = new_location();
    made_store();
    r = verify();
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find("differs: the store has no record of this board"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("differs: the store gave this board no value of pool macs"),
              std::string::npos)
        << r.out;
    location_ = new_location();
    {
        RecordStore store = made_store();
        store.add_pool("macs", provision::PoolKind::mac, {0x020000000000, 0x0200000000ff});
        store.reserve(BOARD, {"macs"});
    }
    r = verify();
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("pool macs (store)"), std::string::npos) << r.err;
}

// Without a store a pool entry cannot be compared with its value: the board must hold some value,
// and the row says it was not checked.
TEST(VerifyPoolEntries, WithoutAStoreTheBoardMustHoldSomeValue) {
    Chip chip("sorvin");
    chip.data_file("m.yaml", "chip: sorvin\ncustom_mac: {pool: macs}\n");
    ProgramRun r = chip.run({"verify-config", "m.yaml"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find("differs: holds no value of pool macs"), std::string::npos) << r.out;
    ASSERT_EQ(chip.burn({"burn-custom-mac", "02:00:00:00:00:07"}).code, 0);
    r = chip.run({"verify-config", "m.yaml"});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("02:00:00:00:00:07  a value of pool macs  not checked"), std::string::npos)
        << r.out;
    EXPECT_TRUE(has_line(r.out, "1 checks: 0 match, 0 differ, 1 not checked.")) << r.out;
}

TEST_P(VerifyWithRecords, ABlankBoardCannotBeFoundInTheStore) {
    recorded();
    Chip blank("sorvin");
    blank.data_file("m.yaml", "chip: sorvin\n");
    const ProgramRun r = blank.run({"verify-config", "m.yaml", "--records", location_});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("The board's identity is blank"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace orvex::testing
