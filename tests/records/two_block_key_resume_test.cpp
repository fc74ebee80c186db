// A generated 512-bit key (pellix XTS_AES_256_KEY: two key blocks, the higher one burned first)
// whose burn is cut, provisioned again, on both back ends: finished with the key on the chip when
// both halves are there; stopped, with nothing burned, when only one half is, or when the blocks
// hold another key than the record's.
#include <gtest/gtest.h>

#include "records/provision_fixture.h"

namespace orvex::testing {
namespace {

using provision::PoolKind;
using provision::RecordStore;

// The writes the simulator takes for this manifest's burn, as counted in its write trace: the
// program command of BLOCK_KEY1 (BLOCK5) is write 21, BLOCK_KEY0's 62, BLOCK_USR_DATA's 103,
// BLOCK0's 141 (purposes), then BLOCK0 again at 179 (protections and flash encryption).
constexpr const char* kBetweenTheHalves = "40";
constexpr const char* kAfterBothHalves = "80";
constexpr const char* kAfterThePurposes = "160";

std::string manifest(const std::string& block) {
    return "chip: pellix\n"
           "custom_mac: {pool: macs}\n"
           "fields:\n"
           "  SPI_BOOT_CRYPT_CNT: 1\n"
           "keys:\n"
           "  " +
           block +
           ":\n"
           "    purpose: XTS_AES_256_KEY\n"
           "    generate: true\n"
           "    escrow: keys/key_custodian.pem\n";
}

std::string bytes_of(const std::string& hex_text) {
    std::string bytes;
    for (std::size_t at = 0; at + 1 < hex_text.size(); at += 2)
        bytes += static_cast<char>(std::stoi(hex_text.substr(at, 2), nullptr, 16));
    return bytes;
}

class TwoBlockKeyTest : public ProvisionBoards {
  protected:
    TwoBlockKeyTest() : ProvisionBoards("pellix") {}

    void SetUp() override {
        ProvisionBoards::SetUp();
        made_store().add_pool(
            "macs", PoolKind::mac,
            provision::parse_range(PoolKind::mac, "02:00:5e:10:00:00-02:00:5e:10:ff:ff"));
        write_file(dir_ / "product.yaml", manifest("BLOCK_KEY0"));
        make_custodian();
    }

    // The records of one board, oldest first.
    std::vector<provision::AttemptRecord> records_of(const std::string& board) {
        std::vector<provision::AttemptRecord> found;
        for (const auto& stored : RecordStore::open(location_).records({.board = board}))
            found.push_back(stored.record);
        return found;
    }
};
ORVEX_ON_BOTH_STORES(TwoBlockKeyTest);

TEST_P(TwoBlockKeyTest, ACutAfterBothHalvesIsFinishedWithTheKeyOnTheChip) {
    const struct {
        const char* cut;
        std::vector<std::string> programmed;  // by the cut run
    } cases[] = {
        {kAfterBothHalves, {"BLOCK_KEY1", "BLOCK_KEY0"}},
        {kAfterThePurposes, {"BLOCK_KEY1", "BLOCK_KEY0", "BLOCK_USR_DATA", "BLOCK0"}},
    };
    std::size_t boards = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cut);
        const std::string name = std::string("cut-") + c.cut;
        const std::string log = name + ".log";
        {
            const auto sim =
                board(name, {"--stop-after-writes", c.cut, "--program-log", (dir_ / log).string()});
            const ProgramRun run = provision(*sim);
            ASSERT_EQ(run.code, 3) << run.out << run.err;
        }
        ++boards;
        ASSERT_EQ(logged_blocks(log), c.programmed);
        const std::string first = logged_keys(log, "BLOCK_KEY0").at(0);
        const std::string second = logged_keys(log, "BLOCK_KEY1").at(0);
        auto records = RecordStore::open(location_).records();
        const std::string board_key = records.back().record.board;
        auto attempts = records_of(board_key);
        ASSERT_EQ(attempts.size(), 2u);
        EXPECT_EQ(attempts[1].result, "partly burned");
        // The first record names both blocks; the fingerprint is that of the two halves, each
        // taken back from its block's reversed bytes.
        const auto keys = attempts[0].burned_keys;
        ASSERT_EQ(keys.size(), 2u);
        EXPECT_EQ(keys[0].block, "BLOCK_KEY0");
        EXPECT_EQ(keys[0].purpose, "XTS_AES_256_KEY");
        EXPECT_EQ(keys[0].fingerprint, provision::sha256_hex(bytes_of(first + second)));
        EXPECT_EQ(keys[1].block, "BLOCK_KEY1");
        EXPECT_EQ(keys[1].purpose, "XTS_AES_256_KEY_2");
        EXPECT_EQ(keys[1].fingerprint, "");

        const auto sim = board(name, {"--program-log", (dir_ / log).string()});
        const ProgramRun finished = provision(*sim);
        ASSERT_EQ(finished.code, 0) << finished.out << finished.err;
        EXPECT_NE(finished.out.find(" as done in "), std::string::npos) << finished.out;
        // No key data burned again: each key block was programmed once, by the cut run.
        EXPECT_EQ(logged_keys(log, "BLOCK_KEY0"), std::vector<std::string>{first});
        EXPECT_EQ(logged_keys(log, "BLOCK_KEY1"), std::vector<std::string>{second});
        EXPECT_EQ(value(*sim, "KEY_PURPOSE_0"), "XTS_AES_256_KEY_1");
        EXPECT_EQ(value(*sim, "KEY_PURPOSE_1"), "XTS_AES_256_KEY_2");
        const ProgramRun summary = on_board(*sim, {"summary", "BLOCK_KEY0", "BLOCK_KEY1"});
        for (const char* block : {"BLOCK_KEY0", "BLOCK_KEY1"}) {
            const auto at = summary.out.find(std::string(block) + " ");
            ASSERT_NE(at, std::string::npos) << summary.out;
            // Read- and write-protected, as burn-key leaves a flash encryption key.
            EXPECT_NE(summary.out.find("-/-", at), std::string::npos) << summary.out;
        }

        attempts = records_of(board_key);
        ASSERT_EQ(attempts.size(), 4u);
        const auto& done = attempts[3];
        EXPECT_EQ(done.result, "done");
        ASSERT_EQ(done.allocated.size(), 1u);
        EXPECT_EQ(done.allocated[0].value, attempts[0].allocated.at(0).value);
        EXPECT_EQ(value(*sim, "CUSTOM_MAC"), done.allocated[0].value);
        ASSERT_GE(done.burned_keys.size(), 2u);
        EXPECT_EQ(done.burned_keys[0].fingerprint, keys[0].fingerprint);
        EXPECT_EQ(done.burned_keys[1].block, "BLOCK_KEY1");
        ASSERT_EQ(done.escrow.size(), 1u);
        EXPECT_EQ(recovered(done.escrow[0].cms), first + second);
        for (const auto& pool : RecordStore::open(location_).pool_status()) {
            EXPECT_EQ(pool.burned, boards);  // no second value was taken
            EXPECT_EQ(pool.reserved + pool.voided, 0u);
        }
        const ProgramRun verified =
            on_board(*sim, {"verify-config", "product.yaml", "--records", location_});
        EXPECT_EQ(verified.code, 0) << verified.out << verified.err;
    }
}

TEST_P(TwoBlockKeyTest, OneHalfOnTheChipOrAnotherKeyStopsTheRunWithNothingBurned) {
    // The block burned first holds its half, the other block is empty: the second half when
    // BLOCK_KEY0 is named (BLOCK_KEY1 is higher), the first when BLOCK_KEY5 is (its second half
    // wraps around to BLOCK_KEY0).
    const struct {
        std::string block;
        std::string held;
        std::string account;
    } cases[] = {
        {"BLOCK_KEY0", "BLOCK_KEY1",
         "BLOCK_KEY1, which takes its second half, holds data; BLOCK_KEY0, which takes its first "
         "half, is empty."},
        {"BLOCK_KEY5", "BLOCK_KEY5",
         "BLOCK_KEY5, which takes its first half, holds data; BLOCK_KEY0, which takes its second "
         "half, is empty."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block);
        write_file(dir_ / "half.yaml", manifest(c.block));
        const std::string name = "half-" + c.block;
        const std::string log = name + ".log";
        {
            const auto sim = board(name, {"--stop-after-writes", kBetweenTheHalves, "--program-log",
                                          (dir_ / log).string()});
            ASSERT_EQ(provision(*sim, "half.yaml").code, 3);
        }
        ASSERT_EQ(logged_blocks(log), std::vector<std::string>{c.held});
        const auto sim = board(name, {"--program-log", (dir_ / log).string()});
        const ProgramRun run = provision(*sim, "half.yaml");
        EXPECT_EQ(run.code, 2) << run.out << run.err;
        const auto last = RecordStore::open(location_).records().back().record;
        EXPECT_NE(run.err.find("Only one half of the 512-bit key recorded for this board "
                               "(fingerprint " +
                               records_of(last.board)[0].burned_keys.at(0).fingerprint +
                               ") reached the chip: " + c.account + " The key cannot be finished"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(logged_blocks(log), std::vector<std::string>{c.held});  // nothing more
        EXPECT_EQ(last.result, "refused");
    }

    // Both halves on the chip, but a later record names another key for them.
    {
        const auto sim = board("other", {"--stop-after-writes", kAfterBothHalves});
        ASSERT_EQ(provision(*sim).code, 3);
    }
    provision::AttemptRecord other = RecordStore::open(location_).records().back().record;
    other.burned_keys = records_of(other.board)[0].burned_keys;
    other.burned_keys[0].fingerprint = std::string(64, 'e');
    RecordStore::open(location_).append(other);
    const auto sim = board("other", {"--program-log", (dir_ / "other.log").string()});
    const ProgramRun run = provision(*sim);
    EXPECT_EQ(run.code, 2) << run.out << run.err;
    EXPECT_NE(run.err.find("BLOCK_KEY0 and BLOCK_KEY1 hold data that is not the key recorded for "
                           "this board (fingerprint eeee"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(read_file(dir_ / "other.log"), "");

    // A record that names the key but not the block of its second half (as records of older
    // versions do): which block that is cannot be told.
    other.burned_keys = records_of(other.board)[0].burned_keys;
    other.burned_keys.resize(1);
    RecordStore::open(location_).append(other);
    const ProgramRun unnamed = provision(*sim);
    EXPECT_EQ(unnamed.code, 2) << unnamed.out << unnamed.err;
    EXPECT_NE(unnamed.err.find("does not say which block took the key's second half"),
              std::string::npos)
        << unnamed.err;
    EXPECT_EQ(read_file(dir_ / "other.log"), "");
}

}  // namespace
}  // namespace orvex::testing
