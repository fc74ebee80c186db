// `provision` over simulated boards with identities of their own, on both back ends: the
// documented line example on ten boards, a board cut off mid-burn and provisioned again, and the
// refusals that come before anything is burned.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "records/provision_fixture.h"

namespace orvex::testing {
namespace {

using provision::PoolKind;
using provision::RecordStore;

// The documented example of a line: the block of the given kind that holds `marker`.
std::string documented_block(const std::string& kind, const std::string& marker) {
    // The page must stay in a named string, because the regex iterator and its matches point into
    // this text while the loop runs.
    const std::string page =
        read_file(std::filesystem::path(ORVEX_SOURCE_DIR) / "docs" / "manifest.md");
    // The class [\s\S] also matches line breaks, which a plain dot does not, and the lazy repeat
    // ends at the nearest closing fence, so two blocks of the page are not taken as one. The kind
    // has to stand directly before the line break. Group 1 is the text between the fences, without
    // the fences themselves.
    const std::regex block("```" + kind + "\n([\\s\\S]*?)```");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), block);
         it != std::sregex_iterator(); ++it) {
        if ((*it)[1].str().find(marker) != std::string::npos) return (*it)[1].str();
    }
    // No block with the marker gives an empty text. For the manifest, SetUp notices this when it
    // looks for the custom_mac entry.
    return "";
}

// Rows of a CSV text as Python's csv module reads them (a reader that is not ours), as JSON.
nlohmann::json csv_rows(const ScratchDir& dir, const std::string& text) {
    // The text goes through a file and a small script, and comes back as a JSON array with one
    // object per row, keyed by the column names of the header. Each field arrives as a string.
    // With strict=True the reader raises an error on malformed CSV instead of guessing, and
    // newline='' leaves line breaks inside quoted fields as they are.
    write_file(dir / "export.csv", text);
    write_file(dir / "read.py",
               "import csv, json, sys\n"
               "with open(sys.argv[1], newline='') as f:\n"
               "    print(json.dumps(list(csv.DictReader(f, strict=True))))\n");
    const std::string command = "python3 " + shell_word((dir / "read.py").string()) + " " +
                                shell_word((dir / "export.csv").string()) + " > " +
                                shell_word((dir / "rows.json").string());
    // A script that fails, on malformed CSV for example, gives an array without rows, so the
    // caller's check of the row count reports it.
    if (std::system(command.c_str()) != 0) return nlohmann::json::array();
    return nlohmann::json::parse(read_file(dir / "rows.json"));
}

// Runs the example of the documentation itself, so a change to that page changes what these tests
// do. The custom field table is a line option, which line_for puts on each command; without it
// SERIAL_NUMBER would have no definition to be read or burned by.
class ProvisionTest : public ProvisionBoards {
  protected:
    ProvisionTest() : ProvisionBoards("sorvin", {"--extend-efuse-table", "serial.csv"}) {}

    // Gives each test a store with two pools, both ranges counted with their ends: 65536 addresses
    // in 'macs' (ends 00:00 to ff:ff) and 100000 numbers in 'serials'. It then writes the files
    // the manifest refers to. The base class is set up first, since the store and the directory
    // come from there.
    void SetUp() override {
        ProvisionBoards::SetUp();
        RecordStore store = made_store();
        store.add_pool(
            "macs", PoolKind::mac,
            provision::parse_range(PoolKind::mac, "02:00:5e:10:00:00-02:00:5e:10:ff:ff"));
        store.add_pool("serials", PoolKind::number,
                       provision::parse_range(PoolKind::number, "100000-199999"));
        manifest_ = documented_block("yaml", "{pool:");
        // Several tests edit the manifest by replacing exact pieces of its text, so an example
        // that changed its wording must stop here and not in the middle of a case.
        ASSERT_NE(manifest_.find("custom_mac: {pool: macs}"), std::string::npos) << manifest_;
        write_file(dir_ / "product.yaml", manifest_);
        write_file(dir_ / "serial.csv", documented_block("csv", "SERIAL_NUMBER"));
        // This has to come before the signing key is made: it creates the directory keys/ that the
        // next command changes into.
        make_custodian();
        const std::string keys = shell_word((dir_ / "keys").string());
        // The private key is made first and its public half taken from it; && stops the chain at
        // the first command that fails. The public file also serves the refusal test, as a PEM
        // file that exists but is no custodian certificate.
        ASSERT_EQ(std::system(("cd " + keys +
                               " && openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:3072 "
                               "-out signing.pem 2>/dev/null && openssl pkey -in signing.pem "
                               "-pubout -out secure_boot_signing_pub.pem")
                                  .c_str()),
                  0);
    }

    // The documented manifest as text, kept so that tests can derive variants from it and count
    // the line an error should name.
    std::string manifest_;
};
ORVEX_ON_BOTH_STORES(ProvisionTest);

// Provisions ten boards one after another and compares three views of them: what the boards read
// back, what the simulator logged as programmed, and what the store recorded and exports. Values
// and flash keys must differ from board to board, while the signing key's digest is the same on
// all ten.
TEST_P(ProvisionTest, TenBoardsEachGetTheirOwnValuesAndOneDoneRecord) {
    std::set<std::string> macs, serials, boards;
    std::string digest;
    std::vector<std::string> keys;
    for (int i = 0; i < 10; ++i) {
        const std::string name = "board-" + std::to_string(i);
        const auto sim = board(name, {"--program-log", (dir_ / (name + ".log")).string()});
        const ProgramRun run = provision(*sim);
        ASSERT_EQ(run.code, 0) << run.out << run.err;
        EXPECT_NE(run.out.find(" as done in "), std::string::npos) << run.out;
        macs.insert(value(*sim, "CUSTOM_MAC"));
        serials.insert(value(*sim, "SERIAL_NUMBER"));
        const std::string board_digest = value(*sim, "BLOCK_KEY1");
        if (i > 0) {
            EXPECT_EQ(board_digest, digest);  // one signing key for the line
        }
        // Keeps the digest for the next round, so each board is compared with the one before it,
        // and equality carries through all ten.
        digest = board_digest;
        const auto logged = logged_keys(name + ".log", "BLOCK_KEY0");
        // One entry means that the key block was programmed once in the run. logged_keys has
        // already turned the bytes back into the order in which the key was given, so the text can
        // be compared with the escrow copy.
        ASSERT_EQ(logged.size(), 1u);
        keys.push_back(logged[0]);
    }
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), 10u);
    // Each board's escrow copy gives that board's key, and its fingerprint is that key's.
    const auto stored = RecordStore::open(location_).records();
    // Each run appends two records, "started" before the burn and "done" after it, so ten boards
    // give 20.
    ASSERT_EQ(stored.size(), 20u);
    for (int i = 0; i < 10; ++i) {
        // The boards ran one at a time, so the two records of a board stand together: board 0 has
        // indexes 0 and 1, board 9 has 18 and 19, and 2 * i + 1 is the "done" one.
        const auto& done = stored[static_cast<std::size_t>(2 * i + 1)].record;
        ASSERT_EQ(done.result, "done");
        ASSERT_EQ(done.escrow.size(), 1u);
        EXPECT_EQ(done.escrow[0].block, "BLOCK_KEY0");
        EXPECT_EQ(recovered(done.escrow[0].cms), keys[static_cast<std::size_t>(i)]);
        ASSERT_FALSE(done.burned_keys.empty());
        EXPECT_EQ(done.burned_keys[0].block, "BLOCK_KEY0");
        // The fingerprint is taken over the key's raw bytes, not over its hex text, so each pair
        // of digits is turned into one byte first: "a1" becomes 161.
        std::string key_bytes;
        for (std::size_t at = 0; at < keys[static_cast<std::size_t>(i)].size(); at += 2)
            key_bytes += static_cast<char>(
                std::stoi(keys[static_cast<std::size_t>(i)].substr(at, 2), nullptr, 16));
        EXPECT_EQ(done.burned_keys[0].fingerprint, provision::sha256_hex(key_bytes));
        // No record holds the key's bytes, in any form.
        const std::string all = records({"export", "--format", "json"}).out;
        EXPECT_EQ(all.find(keys[static_cast<std::size_t>(i)]), std::string::npos);
    }
    EXPECT_EQ(macs.size(), 10u);
    EXPECT_EQ(serials.size(), 10u);
    for (const std::string& serial : serials) {
        EXPECT_GE(std::stol(serial), 100000);
        EXPECT_LE(std::stol(serial), 199999);
    }

    const ProgramRun exported = records({"export", "--format", "csv"});
    ASSERT_EQ(exported.code, 0) << exported.err;
    const nlohmann::json rows = csv_rows(dir_, exported.out);
    ASSERT_EQ(rows.size(), 20u) << exported.out;
    std::set<std::string> recorded_macs;
    for (const auto& row : rows) {
        // Half of the 20 rows are "started" records, which say nothing yet about burned fields or
        // keys. Any other result fails the check here.
        if (row["result"] != "done") {
            EXPECT_EQ(row["result"], "started");
            continue;
        }
        boards.insert(row["board"].get<std::string>());
        const std::string allocated = row["allocated"];
        // A match holds iterators into the string it searched, so `allocated` must be a named copy
        // that outlives `mac`. The 17 characters are twelve hex digits and five colons.
        const std::smatch mac = [&] {
            std::smatch m;
            std::regex_search(allocated, m, std::regex("macs=([0-9a-f:]{17})"));
            return m;
        }();
        ASSERT_FALSE(mac.empty()) << allocated;
        recorded_macs.insert(mac[1].str());
        EXPECT_NE(row["burned_fields"].get<std::string>().find("SERIAL_NUMBER="),
                  std::string::npos);
        EXPECT_NE(row["burned_keys"].get<std::string>().find("BLOCK_KEY1 SECURE_BOOT_DIGEST0"),
                  std::string::npos)
            << row["burned_keys"];
        EXPECT_EQ(row["manifest_sha256"].get<std::string>().size(), 64u);
    }
    EXPECT_EQ(boards.size(), 10u);
    // Comparing the sets ties the export to the boards: the recorded addresses are the very ones
    // read back from the eFuses, not merely ten different ones.
    EXPECT_EQ(recorded_macs, macs);

    // A board seen before keeps its values and burns nothing.
    const auto again = board("board-3");
    // The name leads to the eFuse file of the earlier run, so this is the same board with the same
    // identity and not a new one.
    const std::string mac = value(*again, "CUSTOM_MAC");
    const ProgramRun unchanged = provision(*again);
    ASSERT_EQ(unchanged.code, 0) << unchanged.out << unchanged.err;
    EXPECT_NE(unchanged.out.find(" as unchanged in "), std::string::npos) << unchanged.out;
    EXPECT_EQ(value(*again, "CUSTOM_MAC"), mac);
    for (const auto& pool : RecordStore::open(location_).pool_status()) {
        // Still 10 after the eleventh run: the repeated board took no further value from either
        // pool.
        EXPECT_EQ(pool.burned, 10u) << pool.name;
        EXPECT_EQ(pool.reserved + pool.voided, 0u) << pool.name;
    }

    ProgramRun verified = records({"verify"});
    EXPECT_EQ(verified.code, 0) << verified.err;
    // The 20 records of the first runs and two more from the repeated one. A run that burns
    // nothing is still recorded.
    EXPECT_NE(verified.out.find("Every record fits the chain (22 records)."), std::string::npos)
        << verified.out;
    // Changes a stored record with SQL, past the store's own append, to show that verify names the
    // record that was altered. It comes last because the chain no longer holds afterwards.
    tamper("UPDATE records SET operator = 'someone else' WHERE sequence = 8");
    verified = records({"verify"});
    EXPECT_EQ(verified.code, 2);
    EXPECT_NE(verified.err.find("Record 8 does not fit the chain"), std::string::npos)
        << verified.err;
}

// The first run reserves values and burns part of them, the second must finish with the same ones.
// Burned eFuse bits cannot be cleared, so a fresh address or key in the second run could not
// replace what the board already holds.
TEST_P(ProvisionTest, ABoardCutOffMidBurnIsFinishedWithItsOwnValues) {
    std::string mac, serial;
    {
        // The link goes during the burn of the user block: the key blocks are burned, BLOCK0
        // (purposes, protections, flash encryption) is not.
        const auto sim = board(
            "cut", {"--stop-after-writes", "120", "--program-log", (dir_ / "cut.log").string()});
        const ProgramRun run = provision(*sim);
        ASSERT_EQ(run.code, 3) << run.out << run.err;
    }
    auto stored = RecordStore::open(location_).records();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].record.result, "partly burned");
    EXPECT_NE(stored[1].record.error.find("BLOCK_USR_DATA"), std::string::npos)
        << stored[1].record.error;
    // Taken from the "started" record, which was written before the burn: these values are what
    // the second run has to find again.
    const auto values = stored[0].record.allocated;
    ASSERT_EQ(stored[1].record.burned_keys.size(), 1u);
    const std::string fingerprint = stored[1].record.burned_keys[0].fingerprint;
    const auto cut_keys = logged_keys("cut.log", "BLOCK_KEY0");
    ASSERT_EQ(cut_keys.size(), 1u);

    // The same name opens the same eFuse file, now without the option that cuts the link. The
    // first simulator has gone out of scope by then, so two processes do not use the file
    // together.
    const auto sim = board("cut", {"--program-log", (dir_ / "cut.log").string()});
    const ProgramRun finished = provision(*sim);
    ASSERT_EQ(finished.code, 0) << finished.out << finished.err;
    EXPECT_NE(finished.out.find(" as done in "), std::string::npos) << finished.out;
    stored = RecordStore::open(location_).records();
    // Two records from the cut run and two from this one; index 3 is the last.
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[3].record.result, "done");
    ASSERT_EQ(stored[3].record.allocated.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(stored[3].record.allocated[i].value, values[i].value);
    }
    for (const auto& v : values) {
        // The manifest draws from two pools only, so a value that is not from 'macs' belongs to
        // SERIAL_NUMBER.
        EXPECT_EQ(value(*sim, v.pool == "macs" ? "CUSTOM_MAC" : "SERIAL_NUMBER"), v.value);
    }
    EXPECT_EQ(value(*sim, "SECURE_BOOT_EN"), "True");
    // The key was finished without being burned again: its purpose and protections only.
    EXPECT_EQ(logged_keys("cut.log", "BLOCK_KEY0"), cut_keys);
    EXPECT_EQ(value(*sim, "KEY_PURPOSE_0"), "XTS_AES_128_KEY");
    const auto& done = stored[3].record;
    // The cut run had recorded one key. The finished one lists two, and the first still has the
    // fingerprint from the cut run.
    ASSERT_EQ(done.burned_keys.size(), 2u);
    EXPECT_EQ(done.burned_keys[0].fingerprint, fingerprint);
    ASSERT_EQ(done.escrow.size(), 1u);
    EXPECT_EQ(recovered(done.escrow[0].cms), cut_keys[0]);
    for (const auto& pool : RecordStore::open(location_).pool_status()) {
        EXPECT_EQ(pool.burned, 1u) << pool.name;  // no second value was taken
        EXPECT_EQ(pool.reserved + pool.voided, 0u) << pool.name;
    }
}

// An interrupt that comes during the burn lets it run to its end: a board that then holds
// everything is done, and recorded so, with its values burned.
TEST_P(ProvisionTest, AnInterruptDuringABurnThatCompletesIsRecordedDone) {
    const auto sim =
        board("slow", {"--latency-ms", "20", "--program-log", (dir_ / "slow.log").string()});
    RunningProgram run(dir_, line_for(*sim, provision_words()));
    // The first block programmed: the burn is under way, and slowed, far from its end.
    ASSERT_TRUE(burn_began("slow.log")) << run.finish().out;
    run.signal(SIGINT);
    const ProgramRun ended = run.finish();
    // The interrupt does not show in the exit code, since the board ended up complete. It is told
    // on the error output only, and the record's error stays empty.
    ASSERT_EQ(ended.code, 0) << ended.out << ended.err;
    EXPECT_NE(ended.err.find("The interrupt came during the burn; the burn was completed and read "
                             "back."),
              std::string::npos)
        << ended.err;
    EXPECT_NE(ended.out.find(" as done in "), std::string::npos) << ended.out;
    auto stored = RecordStore::open(location_).records();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].record.result, "done");
    EXPECT_EQ(stored[1].record.error, "");
    EXPECT_FALSE(stored[1].record.burned_fields.empty());
    for (const auto& pool : RecordStore::open(location_).pool_status()) {
        EXPECT_EQ(pool.burned, 1u) << pool.name;
        EXPECT_EQ(pool.reserved, 0u) << pool.name;
    }
    // Provisioned again, it holds everything already.
    const ProgramRun again = provision(*sim);
    EXPECT_EQ(again.code, 0) << again.out << again.err;
    EXPECT_NE(again.out.find(" as unchanged in "), std::string::npos) << again.out;
}

// orvex killed in the middle of its burn, with only the attempt's first record written: the next
// run finishes the board with that record's values, and its key reaches the board once.
TEST_P(ProvisionTest, ARunKilledMidBurnIsFinishedWithItsOwnValuesAndOneKey) {
    {
        const auto sim = board(
            "killed", {"--latency-ms", "20", "--program-log", (dir_ / "killed.log").string()});
        RunningProgram run(dir_, line_for(*sim, provision_words()));
        // The text after << is evaluated only when the check fails, so finish() does not wait for
        // the program here when the burn has begun. burn_began gives up after 1000 waits of 10 ms,
        // about ten seconds.
        ASSERT_TRUE(burn_began("killed.log")) << run.finish().out;
        run.signal(SIGKILL);
        // SIGKILL cannot be caught, so orvex has no chance to append a closing record. The code
        // follows the shell's habit for a signal, 128 + 9 = 137.
        EXPECT_EQ(run.finish().code, 128 + SIGKILL);
    }
    auto stored = RecordStore::open(location_).records();
    ASSERT_EQ(stored.size(), 1u);
    ASSERT_EQ(stored[0].record.result, "started");
    // A copy, because `stored` is assigned anew below and a reference into it would be left
    // dangling.
    const auto started = stored[0].record;

    const auto sim = board("killed", {"--program-log", (dir_ / "killed.log").string()});
    const ProgramRun finished = provision(*sim);
    ASSERT_EQ(finished.code, 0) << finished.out << finished.err;
    stored = RecordStore::open(location_).records();
    const auto done = stored.back().record;
    EXPECT_EQ(done.result, "done");
    ASSERT_EQ(done.allocated.size(), started.allocated.size());
    for (std::size_t i = 0; i < started.allocated.size(); ++i) {
        const auto& v = started.allocated[i];
        EXPECT_EQ(done.allocated[i].value, v.value);
        EXPECT_EQ(value(*sim, v.pool == "macs" ? "CUSTOM_MAC" : "SERIAL_NUMBER"), v.value);
    }
    // Burned by the killed run or by this one, the key is the one the record's escrow holds.
    const auto keys = logged_keys("killed.log", "BLOCK_KEY0");
    // The log covers both runs. If the killed run had programmed the key, the second must leave it
    // alone; if not, the second programs it. Either way there is one entry.
    ASSERT_EQ(keys.size(), 1u);
    ASSERT_EQ(done.escrow.size(), 1u);
    EXPECT_EQ(recovered(done.escrow[0].cms), keys[0]);
    for (const auto& pool : RecordStore::open(location_).pool_status()) {
        EXPECT_EQ(pool.burned, 1u) << pool.name;  // no second value was taken
        EXPECT_EQ(pool.reserved + pool.voided, 0u) << pool.name;
    }
}

// A key block that is already in use may be continued only when its content fits the board's
// records. Two boards show the two ways this fails: a record that names another key, and no record
// at all.
TEST_P(ProvisionTest, AKeyBlockThatDoesNotHoldTheRecordedKeyStopsTheRun) {
    {
        const auto sim = board("cut", {"--stop-after-writes", "120"});
        ASSERT_EQ(provision(*sim).code, 3);
    }
    auto stored = RecordStore::open(location_).records();
    ASSERT_EQ(stored.size(), 2u);
    // A later record of the board names another key for the block.
    provision::AttemptRecord other = stored[1].record;
    // 64 hex digits have the shape of a SHA-256 fingerprint, but this one is not that of the key
    // in the block. The rest of the record is kept, so it still belongs to the same board.
    other.burned_keys[0].fingerprint = std::string(64, 'e');
    RecordStore::open(location_).append(other);

    const auto sim = board("cut", {"--program-log", (dir_ / "after.log").string()});
    ProgramRun run = provision(*sim);
    EXPECT_EQ(run.code, 2) << run.out << run.err;
    EXPECT_NE(
        run.err.find(
            "BLOCK_KEY0 holds data that is not the key recorded for this board (fingerprint eeee"),
        std::string::npos)
        << run.err;
    // This log has a name of its own, so the entries of the cut run cannot be mixed up with it,
    // and empty means that the refused run programmed nothing.
    EXPECT_EQ(read_file(dir_ / "after.log"), "");
    EXPECT_EQ(RecordStore::open(location_).records().back().record.result, "refused");

    // A block with data that no record of the board names.
    const auto used = board("used", {"--program-log", (dir_ / "used.log").string()});
    write_file(dir_ / "data.bin", std::string(32, '\x5a'));
    // Burned with a plain command and not by provision, so the store learns nothing of this data.
    ASSERT_EQ(
        on_board(*used, {"--do-not-confirm", "burn-block-data", "BLOCK_KEY0", "data.bin"}).code, 0);
    // The command above left an entry in the log. Without the removal the check for an empty log
    // would see that entry.
    std::filesystem::remove(dir_ / "used.log");
    run = provision(*used);
    EXPECT_EQ(run.code, 2) << run.out << run.err;
    EXPECT_NE(run.err.find(
                  "BLOCK_KEY0 already holds data, and no record of this board names a key for it"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(read_file(dir_ / "used.log"), "");  // nothing programmed
}

// Each refusal comes before the burn: exit code 2, nothing programmed, the reason named.
TEST_P(ProvisionTest, StoreAndPoolProblemsStopTheRunBeforeAnyBurn) {
    // Replaces the first occurrence of a piece of the manifest. If the piece is not there, replace
    // throws std::out_of_range, so a case cannot silently run with the unchanged manifest.
    auto manifest_with = [&](const std::string& from, const std::string& to) {
        std::string text = manifest_;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // For SQLite, a file that does not exist. For PostgreSQL, a host that is a path names a socket
    // directory, and no server listens in the test's own directory.
    const std::string missing_store = GetParam() == Backend::sqlite
                                          ? (dir_ / "missing.db").string()
                                          : "postgresql:///none?host=" + dir_.path().string();
    write_file(dir_ / "corrupt.db", std::string(4096, 'x'));
    {
        RecordStore store = RecordStore::open(location_);
        // One value only, and another board reserves it below, so the pool has nothing left for
        // the board under test.
        store.add_pool("tiny", PoolKind::number, provision::parse_range(PoolKind::number, "1-1"));
        // The upper end is one more than 32 bits can hold (4294967295), the smallest excess that
        // must be refused.
        store.add_pool("wide", PoolKind::number,
                       provision::parse_range(PoolKind::number, "1-4294967296"));
        store.reserve("another board", {"tiny"});
    }
    auto line_of = [&](const std::string& text) {
        return static_cast<int>(
            std::count(manifest_.begin(), manifest_.begin() + manifest_.find(text), '\n') + 1);
    };
    const int mac_line = line_of("custom_mac:");
    const struct {
        std::string manifest;
        std::string store;  // empty: the test's store
        // A piece of the expected message, not all of it. It also labels the case in a failure.
        std::string error;
    } cases[] = {
        {manifest_, missing_store, GetParam() == Backend::sqlite ? "missing.db" : "none"},
        {manifest_with("{pool: macs}", "{pool: labels}"), "",
         "line " + std::to_string(mac_line) +
             ": custom_mac: the record store has no pool 'labels' (its pools: 'macs', "
             "'serials', 'tiny', 'wide')"},
        {manifest_with("{pool: macs}", "{pool: serials}"), "",
         "custom_mac: the pool 'serials' holds numbers, custom_mac takes a MAC address"},
        {manifest_with("SERIAL_NUMBER: {pool: serials}", "SERIAL_NUMBER: {pool: macs}"), "",
         "SERIAL_NUMBER: the pool 'macs' holds MAC addresses, SERIAL_NUMBER takes a number"},
        {manifest_with("SERIAL_NUMBER: {pool: serials}", "SERIAL_NUMBER: {pool: wide}"), "",
         "SERIAL_NUMBER: the pool 'wide' holds numbers up to 4294967296, SERIAL_NUMBER takes 32 "
         "bits"},
        {manifest_with("DIS_TWAI: 1", "DIS_TWAI: {pool: serials}"), "",
         "DIS_TWAI: a pool fills an unsigned number field (uint:N), 'DIS_TWAI' is bool"},
        {manifest_with("{pool: macs}", "{pool: macs, size: 2}"), "",
         "unknown key 'size' in 'custom_mac' (a per-board value is {pool: NAME})"},
        {manifest_with("SERIAL_NUMBER: {pool: serials}", "SERIAL_NUMBER: {pool: tiny}"), "",
         "tiny"},
        {manifest_with("keys/key_custodian.pem", "keys/missing.pem"), "",
         "line " + std::to_string(line_of("escrow:")) + ": BLOCK_KEY0: "},
        {manifest_with("keys/key_custodian.pem", "keys/secure_boot_signing_pub.pem"), "",
         "line " + std::to_string(line_of("escrow:")) + ": BLOCK_KEY0: "},
    };
    // The cases share one board and one programming log. Each must leave the log empty, so a burn
    // in one case would also show in the checks after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        write_file(dir_ / "case.yaml", c.manifest);
        const auto sim = board("refused", {"--program-log", (dir_ / "program.log").string()});
        const ProgramRun run = on_board(*sim, {"--do-not-confirm", "provision", "case.yaml",
                                               "--records", c.store.empty() ? location_ : c.store});
        EXPECT_EQ(run.code, 2) << run.out << run.err;
        // Both outputs are searched together, as the reason may be printed on either.
        EXPECT_NE((run.out + run.err).find(c.error), std::string::npos) << run.out << run.err;
        EXPECT_EQ(read_file(dir_ / "program.log"), "");
    }
    // Only a SQLite store is a file that can hold wrong content, so this case has no counterpart
    // on PostgreSQL.
    if (GetParam() == Backend::sqlite) {
        const auto sim = board("refused", {"--program-log", (dir_ / "program.log").string()});
        const ProgramRun run = on_board(*sim, {"--do-not-confirm", "provision", "product.yaml",
                                               "--records", (dir_ / "corrupt.db").string()});
        EXPECT_EQ(run.code, 2) << run.out << run.err;
        EXPECT_EQ(read_file(dir_ / "program.log"), "");
    }
    {
        // A manifest that is not read at all is an attempt too: recorded, refused.
        write_file(dir_ / "case.yaml", "chip: sorvin\nfields: &anchor\n  DIS_TWAI: 1\n");
        const auto sim = board("refused", {"--program-log", (dir_ / "program.log").string()});
        const ProgramRun run =
            on_board(*sim, {"--do-not-confirm", "provision", "case.yaml", "--records", location_});
        EXPECT_EQ(run.code, 2) << run.out << run.err;
        const auto last = RecordStore::open(location_).records().back().record;
        EXPECT_EQ(last.result, "refused");
        // rfind with position 0 tests for a prefix. The record names the board by its chip,
        // although the manifest could not be read.
        EXPECT_EQ(last.board.rfind("sorvin/", 0), 0u) << last.board;
        EXPECT_EQ(read_file(dir_ / "program.log"), "");
    }
    // provision reserves values and writes records: not as a dry run, nor in a batch.
    for (const auto& line : std::vector<std::vector<std::string>>{
             {"--dry-run", "provision", "product.yaml", "--records", location_},
             {"--do-not-confirm", "provision", "product.yaml", "--records", location_, "burn-efuse",
              "DIS_FORCE_DOWNLOAD", "1"}}) {
        const auto sim = board("refused", {"--program-log", (dir_ / "program.log").string()});
        const ProgramRun run = on_board(*sim, line);
        EXPECT_EQ(run.code, 2) << run.out << run.err;
        EXPECT_NE(run.err.find("provision "), std::string::npos) << run.err;
        // The refusal must speak of provision itself and not be a general complaint about an
        // invalid option or value.
        EXPECT_EQ(run.err.find("Invalid"), std::string::npos) << run.err;
        EXPECT_EQ(read_file(dir_ / "program.log"), "");
    }
    // No refused run may leave a value reserved in the first pool listed, not even the one that
    // failed because 'tiny' had nothing left.
    EXPECT_EQ(RecordStore::open(location_).pool_status()[0].reserved, 0u);

    // apply-config has no store to take a value from: it refuses the entry at its line.
    const auto sim = board("refused", {"--program-log", (dir_ / "program.log").string()});
    const ProgramRun applied = on_board(*sim, {"--do-not-confirm", "apply-config", "product.yaml"});
    EXPECT_EQ(applied.code, 2);
    EXPECT_NE(applied.out.find("line " + std::to_string(mac_line) +
                               ": custom_mac: a value of the pool 'macs' is given to each board "
                               "by 'provision --records STORE', not by apply-config"),
              std::string::npos)
        << applied.out;
    EXPECT_EQ(read_file(dir_ / "program.log"), "");
}

// verify-config on a provisioned board: it matches the manifest and its record; a field burned
// differently afterwards is named with its line.
TEST_P(ProvisionTest, VerifyConfigPassesOnAProvisionedBoardAndNamesAFieldBurnedDifferently) {
    // The manifest is compared three ways: with the store, where each entry has a value to check;
    // without it; and with a field that the board holds differently.
    const auto sim = board("checked");
    ASSERT_EQ(provision(*sim).code, 0);
    ProgramRun run = on_board(*sim, {"verify-config", "product.yaml", "--records", location_});
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("The board matches the manifest product.yaml."), std::string::npos)
        << run.out;
    // Without the store the two pool entries cannot be compared with their values.
    run = on_board(*sim, {"verify-config", "product.yaml"});
    // Entries that could not be checked are counted but are not differences, so the exit code
    // stays 0. The two are custom_mac and SERIAL_NUMBER.
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find(" 2 not checked."), std::string::npos) << run.out;

    // A field of the manifest burned with another value after the board was provisioned.
    ASSERT_EQ(on_board(*sim, {"--do-not-confirm", "burn-efuse", "FLASH_POWER_UP_DELAY", "6"}).code,
              0);
    std::string checked = manifest_;
    // "fields:" and its line break are 8 characters, so this is the start of the line after it,
    // and the inserted entry becomes the first of the section.
    const auto fields = checked.find("fields:\n") + 8;
    checked.insert(fields, "  FLASH_POWER_UP_DELAY: 5\n");
    write_file(dir_ / "checked.yaml", checked);
    const long line = 1 + std::count(checked.begin(), checked.begin() + fields, '\n');
    run = on_board(*sim, {"verify-config", "checked.yaml", "--records", location_});
    EXPECT_EQ(run.code, 2) << run.out << run.err;
    // Exactly one difference: the board holds 6 where the copy of the manifest asks for 5, and the
    // pool values still agree with the record.
    EXPECT_NE(
        run.err.find("1 difference, FLASH_POWER_UP_DELAY (line " + std::to_string(line) + ")."),
        std::string::npos)
        << run.err << run.out;
}

}  // namespace
}  // namespace orvex::testing
