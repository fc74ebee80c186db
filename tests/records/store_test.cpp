#include <gtest/gtest.h>

#include <optional>

#include "provision/kept_connections.h"
#include "records/store_fixture.h"

namespace orvex::testing {
namespace {

using provision::PoolKind;
using provision::PoolRange;
using provision::RecordStore;
using provision::StoreError;

constexpr std::int64_t MAC0 = 0x020000000000;

// The message of the StoreError `action` throws; empty when it throws none.
template <typename Action>
std::string store_error(const Action& action) {
    try {
        action();
    } catch (const StoreError& error) {
        return error.what();
    }
    return "";
}

// Whether every commit of the store's connection waits for the disk, as a record's must.
bool syncs_every_commit(RecordStore& store) {
    auto& db = store.database();
    const bool sqlite = db.dialect() == provision::Dialect::sqlite;
    const auto rows = db.run(sqlite ? "PRAGMA synchronous" : "SHOW synchronous_commit");
    return rows.at(0).text(0) == (sqlite ? "2" : "on");
}

using PoolTest = StoreTest;
ORVEX_ON_BOTH_STORES(PoolTest);

TEST_P(PoolTest, EachValueGoesToOneBoardAndABoardSeenBeforeKeepsItsValues) {
    RecordStore store = made_store();
    store.add_pool("macs", PoolKind::mac, {MAC0, MAC0 + 2});
    store.add_pool("serials", PoolKind::number, {1000, 1001});

    const auto first = store.reserve("board-1", {"macs", "serials"});
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].text(), "02:00:00:00:00:00");
    EXPECT_EQ(first[1].value, 1000);
    const auto again = store.reserve("board-1", {"macs", "serials"});
    EXPECT_EQ(again[0].value, first[0].value);
    EXPECT_EQ(again[1].value, first[1].value);
    const auto second = store.reserve("board-2", {"macs", "serials"});
    EXPECT_EQ(second[0].value, MAC0 + 1);
    EXPECT_EQ(second[1].value, 1001);

    // The serials are exhausted: the whole reservation fails, and no MAC address is used up.
    EXPECT_NE(store_error([&] {
                  store.reserve("board-3", {"macs", "serials"});
              }).find("Pool 'serials' is exhausted"),
              std::string::npos);
    const auto pools = store.pool_status();
    ASSERT_EQ(pools.size(), 2u);
    EXPECT_EQ(pools[0].name, "macs");
    EXPECT_EQ(pools[0].size, 3u);
    EXPECT_EQ(pools[0].reserved, 2u);
    EXPECT_EQ(pools[0].free, 1u);
    EXPECT_EQ(pools[1].free, 0u);

    // Another range continues the pool.
    store.add_pool("serials", PoolKind::number, {5000, 5009});
    EXPECT_EQ(store.reserve("board-3", {"serials"})[0].value, 5000);
}

TEST_P(PoolTest, RangesThatWouldHandOutAValueTwiceAreRefused) {
    RecordStore store = made_store();
    store.add_pool("macs", PoolKind::mac, {MAC0, MAC0 + 99});
    store.add_pool("serials", PoolKind::number, {1, 100});
    const struct {
        const char* name;
        PoolKind kind;
        PoolRange range;
        const char* error;
    } cases[] = {
        {"serials", PoolKind::number, {100, 200}, "overlaps 1-100 of pool 'serials'"},
        {"other-macs", PoolKind::mac, {MAC0 + 99, MAC0 + 200}, "of pool 'macs'"},
        {"macs", PoolKind::number, {1, 2}, "Pool 'macs' holds MAC addresses, not numbers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(store_error([&] { store.add_pool(c.name, c.kind, c.range); }).find(c.error),
                  std::string::npos);
    }
    // Numbers of two pools may be alike: they go into different fields.
    store.add_pool("batches", PoolKind::number, {1, 100});
    EXPECT_EQ(store.pool_status().size(), 3u);
}

TEST_P(PoolTest, AnUnknownPoolIsRefusedWithThePoolsThereAre) {
    RecordStore store = made_store();
    store.add_pool("macs", PoolKind::mac, {MAC0, MAC0});
    const std::string error = store_error([&] { store.reserve("board-1", {"serials"}); });
    EXPECT_NE(error.find("Unknown pool 'serials'"), std::string::npos) << error;
    EXPECT_NE(error.find("(its pools: macs)"), std::string::npos) << error;
}

TEST_P(PoolTest, AValueStaysReservedForABoardThatFailedUntilItIsBurned) {
    {
        RecordStore store = made_store();
        store.add_pool("macs", PoolKind::mac, {MAC0, MAC0 + 9});
        EXPECT_EQ(store.reserve("board-1", {"macs"})[0].value, MAC0);
        store.append(attempt("board-1", "started"));
        store.append(attempt("board-1", "partly burned"));
    }
    // The next run, another process: the board gets its own value again, another board the next.
    RecordStore store = RecordStore::open(location_);
    EXPECT_EQ(store.reserve("board-1", {"macs"})[0].value, MAC0);
    EXPECT_EQ(store.reserve("board-2", {"macs"})[0].value, MAC0 + 1);
    store.mark_burned("board-1", "macs", MAC0);
    EXPECT_EQ(store.reserve("board-1", {"macs"})[0].state, "burned");
    const auto pools = store.pool_status();
    EXPECT_EQ(pools[0].burned, 1u);
    EXPECT_EQ(pools[0].reserved, 1u);
    EXPECT_NE(store_error([&] {
                  store.mark_burned("board-2", "macs", MAC0);
              }).find("is not reserved for board board-2"),
              std::string::npos);
    // The record of a burn and the values it burned: one transaction, all or nothing.
    const auto mine = store.reserve("board-2", {"macs"});
    provision::Allocation not_mine = mine[0];
    not_mine.value = MAC0;  // board-1's
    const std::size_t records = store.records().size();
    EXPECT_NE(store_error([&] {
                  store.append(attempt("board-2", "done"), {mine[0], not_mine});
              }).find("is not reserved for board board-2"),
              std::string::npos);
    EXPECT_EQ(store.records().size(), records);
    EXPECT_EQ(store.pool_status()[0].burned, 1u);
    store.append(attempt("board-2", "done"), mine);
    EXPECT_EQ(store.pool_status()[0].burned, 2u);
    EXPECT_EQ(store.reserve("board-2", {"macs"})[0].state, "burned");
    // A value's change leaves its sync to the next record; the record after it still waits.
    EXPECT_TRUE(syncs_every_commit(store));
}

TEST_P(PoolTest, AnAttemptsValuesAndItsFirstRecordAreOneWrite) {
    RecordStore store = made_store();
    store.add_pool("macs", PoolKind::mac, {MAC0, MAC0 + 9});
    store.add_pool("serials", PoolKind::number, {1, 1});
    provision::AttemptRecord record = attempt("board-1", "started");
    auto with_values =
        [&record](std::vector<provision::Allocation> values) -> const provision::AttemptRecord& {
        record.allocated.clear();
        for (const auto& value : values) record.allocated.push_back({value.pool, value.text()});
        return record;
    };

    // A record the store refuses takes the values with it.
    record.result = "no such result";
    EXPECT_NE(store_error([&] {
                  store.reserve_and_append("board-1", {"macs"}, with_values);
              }).find("cannot have the result"),
              std::string::npos);
    EXPECT_EQ(store.pool_status()[0].reserved, 0u);
    EXPECT_TRUE(store.records().empty());

    record.result = "started";
    store.reserve_and_append("board-1", {"macs", "serials"}, with_values);
    const auto records = store.records();
    ASSERT_EQ(records.size(), 1u);
    ASSERT_EQ(records[0].record.allocated.size(), 2u);
    EXPECT_EQ(records[0].record.allocated[0].value, "02:00:00:00:00:00");
    EXPECT_EQ(records[0].record.allocated[1].value, "1");
    EXPECT_EQ(store.reserve("board-1", {"macs"})[0].value, MAC0);
    // An exhausted pool: neither a value nor a record.
    EXPECT_NE(store_error([&] {
                  store.reserve_and_append("board-2", {"macs", "serials"}, with_values);
              }).find("Pool 'serials' is exhausted"),
              std::string::npos);
    EXPECT_EQ(store.records().size(), 1u);
    EXPECT_EQ(store.reserve("board-3", {"macs"})[0].value, MAC0 + 1);
    EXPECT_TRUE(syncs_every_commit(store));
}

TEST_P(PoolTest, ABoardHoldingAnotherValueGetsItsReservationVoidedAndRecorded) {
    RecordStore store = made_store();
    store.add_pool("macs", PoolKind::mac, {MAC0, MAC0 + 9});
    store.reserve("board-1", {"macs"});

    const auto found = store.found_on_board("board-1", "macs", MAC0 + 2);
    ASSERT_TRUE(found.voided.has_value());
    EXPECT_EQ(found.voided->value, MAC0);
    EXPECT_EQ(found.holding.state, "burned");
    const auto values = store.allocations_of("board-1");
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].state, "voided");
    EXPECT_EQ(values[0].note, "the board holds 02:00:00:00:00:02");
    EXPECT_EQ(values[1].state, "burned");
    EXPECT_EQ(store.reserve("board-1", {"macs"})[0].value, MAC0 + 2);

    // Neither the voided value nor the one found goes to another board.
    EXPECT_EQ(store.reserve("board-2", {"macs"})[0].value, MAC0 + 1);
    EXPECT_EQ(store.reserve("board-3", {"macs"})[0].value, MAC0 + 3);
    EXPECT_NE(store_error([&] {
                  store.found_on_board("board-3", "macs", MAC0 + 2);
              }).find("belongs to board board-1"),
              std::string::npos);
    EXPECT_EQ(store.pool_status()[0].voided, 1u);
}

using ChainTest = StoreTest;
ORVEX_ON_BOTH_STORES(ChainTest);

TEST_P(ChainTest, RecordsComeBackAsWrittenAndTheChainHolds) {
    RecordStore store = made_store();
    const auto written = attempt("board-1", "done");
    EXPECT_EQ(store.append(written), 1);
    EXPECT_EQ(store.append(attempt("board-2", "refused")), 2);

    const auto records = store.records();
    ASSERT_EQ(records.size(), 2u);
    const auto& read = records[0].record;
    EXPECT_EQ(records[0].previous_hash, provision::FIRST_PREVIOUS_HASH);
    EXPECT_EQ(records[1].previous_hash, records[0].hash);
    EXPECT_EQ(read.started, written.started);
    EXPECT_EQ(read.burned_fields[1].value, "serial, \"1000\"");
    EXPECT_EQ(read.burned_keys[0].fingerprint, written.burned_keys[0].fingerprint);
    EXPECT_EQ(read.escrow[0].cms, written.escrow[0].cms);
    EXPECT_EQ(read.identity[1].value, "board-1");
    EXPECT_EQ(store.records({.board = "board-2"}).size(), 1u);
    EXPECT_EQ(store.records({.since = "2999-01-01T00:00:00.000Z"}).size(), 0u);

    const auto check = store.verify();
    EXPECT_EQ(check.records, 2);
    EXPECT_FALSE(check.first_bad.has_value()) << check.reason;
    EXPECT_NE(store_error([&] {
                  store.append(attempt("board-3", "fine"));
              }).find("cannot have the result 'fine'"),
              std::string::npos);
}

TEST_P(ChainTest, TheStoreRefusesToChangeARecord) {
    RecordStore store = made_store();
    store.append(attempt("board-1", "done"));
    EXPECT_NE(store_error([&] {
                  store.database().run("UPDATE records SET result = 'refused'");
              }).find("records are only appended"),
              std::string::npos);
    EXPECT_NE(store_error([&] {
                  store.database().run("DELETE FROM records");
              }).find("records are only appended"),
              std::string::npos);
}

TEST_P(ChainTest, VerifyNamesTheFirstRecordThatWasChanged) {
    const struct {
        const char* change;
        std::int64_t first_bad;
        const char* reason;
    } cases[] = {
        {"UPDATE records SET result = 'done' WHERE sequence = 3", 3, "do not match its hash"},
        {"UPDATE records SET burned = ' ' || burned WHERE sequence = 2", 2,
         "do not match its hash"},
        {"DELETE FROM records WHERE sequence = 2", 3, "the records between are missing"},
        {"DELETE FROM records WHERE sequence = 1", 2, "the records before it are missing"},
        {"UPDATE records SET previous_hash = hash WHERE sequence = 4", 4,
         "does not carry the hash"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        location_ = new_location();
        RecordStore store = made_store();
        for (int i = 1; i <= 5; ++i) store.append(attempt("board-" + std::to_string(i), "refused"));
        ASSERT_FALSE(store.verify().first_bad.has_value());
        tamper(c.change);
        const auto check = store.verify();
        ASSERT_TRUE(check.first_bad.has_value());
        EXPECT_EQ(*check.first_bad, c.first_bad);
        EXPECT_NE(check.reason.find(c.reason), std::string::npos) << check.reason;
    }
}

using OpenTest = StoreTest;
ORVEX_ON_BOTH_STORES(OpenTest);

TEST_P(OpenTest, AStoreThatIsLockedUninitialisedOrNewerIsAClearError) {
    EXPECT_NE(store_error([&] { RecordStore::open(location_); }).find("records init"),
              std::string::npos);
    RecordStore store = made_store();
    store.add_pool("macs", PoolKind::mac, {MAC0, MAC0 + 9});
    const auto init = RecordStore::init(location_);
    EXPECT_EQ(init.from, init.to);

    {
        // Another process holds the store in a write; this one waits its time, then gives up.
        const auto other = provision::open_database(location_, {});
        other->begin_write(provision::Database::Sync::on_commit);
        RecordStore waiting = RecordStore::open(location_, {.wait_milliseconds = 200});
        EXPECT_NE(store_error([&] { waiting.reserve("board-1", {"macs"}); }).find("is locked"),
                  std::string::npos);
        other->rollback();
        EXPECT_EQ(waiting.reserve("board-1", {"macs"})[0].value, MAC0);
    }
    {
        // Another connection of this process in a write: the same wait, the same error.
        RecordStore writing = RecordStore::open(location_);
        std::optional<provision::Transaction> write;
        write.emplace(writing.database(), provision::Transaction::Kind::write);
        RecordStore waiting = RecordStore::open(location_, {.wait_milliseconds = 200});
        EXPECT_NE(store_error([&] { waiting.reserve("board-2", {"macs"}); }).find("is locked"),
                  std::string::npos);
        write.reset();  // rolled back
        EXPECT_EQ(waiting.reserve("board-2", {"macs"})[0].value, MAC0 + 1);
    }

    store.database().run("UPDATE orvex_schema SET version = 99");
    EXPECT_NE(store_error([&] {
                  RecordStore::open(location_);
              }).find("has schema version 99, newer than this program's"),
              std::string::npos);
}

// Whether the store's connection is the one that made the marker table (a temporary table is
// the connection's own).
bool has_marker(RecordStore& store) {
    try {
        store.database().run("SELECT 1 FROM kept_marker");
        return true;
    } catch (const StoreError&) {
        return false;
    }
}

TEST_P(OpenTest, AStationsRunsTakeTheConnectionsItKeepsUnlessOneIsMidTransaction) {
    made_store().add_pool("macs", PoolKind::mac, {MAC0, MAC0 + 9});
    provision::KeptConnections kept(location_);
    RecordStore::open(location_).database().run("CREATE TEMP TABLE kept_marker (x INTEGER)");
    {
        RecordStore again = RecordStore::open(location_);
        EXPECT_TRUE(has_marker(again));
        RecordStore meanwhile = RecordStore::open(location_);  // another port's run at once
        EXPECT_FALSE(has_marker(meanwhile));
        // A run that ended inside a transaction: its connection is not handed on.
        again.database().begin_write(provision::Database::Sync::on_commit);
    }
    RecordStore next = RecordStore::open(location_);
    EXPECT_FALSE(has_marker(next));
    EXPECT_EQ(next.reserve("board-1", {"macs"})[0].value, MAC0);
    // Another wait than a run's own is a connection of its own.
    RecordStore waiting_less = RecordStore::open(location_, {.wait_milliseconds = 200});
    EXPECT_FALSE(has_marker(waiting_less));
}

TEST_P(OpenTest, APortWhoseBoardsAreDoneClosesAKeptConnectionAndOpeningAheadLeavesErrorsToRuns) {
    made_store().add_pool("macs", PoolKind::mac, {MAC0, MAC0 + 9});
    {
        provision::KeptConnections kept(location_);
        kept.close_one();  // none kept yet: nothing to close
        RecordStore::open(location_).database().run("CREATE TEMP TABLE kept_marker (x INTEGER)");
        kept.close_one();
        RecordStore next = RecordStore::open(location_);
        EXPECT_FALSE(has_marker(next));
        EXPECT_EQ(next.reserve("board-1", {"macs"})[0].value, MAC0);
        // The job may end while connections are still being opened ahead.
        kept.open_ahead(4);
    }
    if (GetParam() != Backend::sqlite) return;
    const std::string missing = location_ + ".missing";
    provision::KeptConnections kept(missing);
    kept.open_ahead(2);
    EXPECT_NE(store_error([&] { RecordStore::open(missing); }).find("Cannot open the record store"),
              std::string::npos);
}

TEST(SqliteStore, AFileThatIsNoStoreOrMissingIsRefusedAndNotCreated) {
    ScratchDir dir;
    write_file(dir / "garbage.db", std::string(4096, 'x'));
    EXPECT_NE(
        store_error([&] { RecordStore::open((dir / "garbage.db").string()); }).find("is corrupt"),
        std::string::npos);
    EXPECT_NE(store_error([&] {
                  RecordStore::open((dir / "missing.db").string());
              }).find("Cannot open the record store"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.db"));
}

TEST(PostgresqlStore, AnUnreachableServerIsAClearErrorThatHidesThePassword) {
    const std::string error = store_error([] {
        RecordStore::open("postgresql://station:s3cret@127.0.0.1:1/records?connect_timeout=2");
    });
    EXPECT_NE(error.find("Cannot reach the record store postgresql://station:***@127.0.0.1:1/"),
              std::string::npos)
        << error;
    EXPECT_EQ(error.find("s3cret"), std::string::npos);
}

}  // namespace
}  // namespace orvex::testing
