/*
 * Keeps pools, allocations and the chained records behind one database connection. Opening a store
 * checks its schema and prepares statements before use, while init creates or migrates it. Changes
 * to a board's values and new records go through Database::write, with a function of board_writes
 * doing the work inside it; adding a pool and reading use a Transaction that is committed
 * explicitly. Record rows are split into plain fields and four list columns kept as stored text,
 * because verify hashes that text while records parses it.
 */
#include "provision/record_store.h"

#include <algorithm>
#include <iterator>

#include "provision/board_writes.h"
#include "provision/kept_connections.h"
#include "provision/schema.h"

namespace orvex::provision {
namespace {

using board_writes::ALLOCATION_COLUMNS;
using board_writes::RECORD_COLUMNS;

// Throws unless the result is one of RESULTS. append calls this before its write begins;
// reserve_and_append can only call it inside the write, because the record is made there.
void require_known_result(const AttemptRecord& record) {
    if (std::find_if(std::begin(RESULTS), std::end(RESULTS), [&record](const char* result) {
            return record.result == result;
        }) == std::end(RESULTS)) {
        throw StoreError("A record cannot have the result '" + record.result + "'");
    }
}

// A record row's plain fields, and its list columns as they are stored.
std::pair<StoredRecord, RecordColumns> record_from(const SqlRow& row) {
    StoredRecord stored;
    stored.sequence = row.integer(0);
    stored.previous_hash = row.text(1);
    stored.hash = row.text(2);
    AttemptRecord& record = stored.record;
    record.started = row.text(3);
    record.ended = row.text(4);
    record.station = row.text(5);
    record.operator_name = row.text(6);
    record.program_version = row.text(7);
    record.manifest_path = row.text(8);
    record.manifest_sha256 = row.text(9);
    record.board = row.text(10);
    record.result = row.text(15);
    record.error = row.text(16);
    return {std::move(stored), {row.text(11), row.text(12), row.text(13), row.text(14)}};
}

}  // namespace

RecordStore RecordStore::open(const std::string& location, const OpenOptions& options) {
    OpenOptions existing = options;
    // Turned off whatever the caller passed, so opening never asks for a new store to be made.
    existing.create = false;
    std::shared_ptr<Database> kept = kept_connection(location, existing);
    // A kept connection is used when there is one, otherwise a new one is opened. Either way
    // make_ready runs on it below.
    RecordStore store(kept ? std::move(kept) : open_database(location, existing));
    make_ready(*store.db_);
    return store;
}

std::unique_ptr<Database> RecordStore::open_ready(const std::string& location) {
    std::unique_ptr<Database> db = open_database(location, {});
    make_ready(*db);
    return db;
}

void RecordStore::make_ready(Database& db) {
    // The check comes first, so a store that was never initialised gets its StoreError before any
    // statement on its tables is prepared.
    require_current_schema(db);
    board_writes::prepare(db);
}

Migration RecordStore::init(const std::string& location, const OpenOptions& options) {
    OpenOptions creating = options;
    creating.create = true;
    const std::unique_ptr<Database> db = open_database(location, creating);
    // The current-schema check of make_ready is left out here, since it would refuse the new and
    // older stores that migrate is there to bring up to date.
    return migrate(*db);
}

void RecordStore::add_pool(const std::string& name, PoolKind kind, const PoolRange& range) {
    // The pool lookup, the overlap check and both inserts share one write transaction, so no other
    // writer can add a clashing range in between. A refusal throws before the commit, and a pool
    // row inserted just above it is not kept.
    Transaction transaction(*db_, Transaction::Kind::write);
    const auto existing = db_->run("SELECT kind FROM pools WHERE name = ?", {name});
    if (existing.empty()) {
        db_->run("INSERT INTO pools (name, kind, created) VALUES (?, ?, ?)",
                 {name, std::string(kind_name(kind)), now_utc()});
    } else if (kind_from_name(existing.front().text(0)) != kind) {
        throw StoreError("Pool '" + name + "' holds " +
                         (kind == PoolKind::mac ? "numbers" : "MAC addresses") + ", not " +
                         (kind == PoolKind::mac ? "MAC addresses" : "numbers"));
    }
    // MAC addresses are unique across every MAC pool; numbers only within their own pool.
    const char* const overlapping =
        kind == PoolKind::mac
            ? "SELECT r.pool, r.first_value, r.last_value FROM pool_ranges r JOIN pools p ON"
              " p.name = r.pool WHERE p.kind = 'mac' AND r.first_value <= ? AND r.last_value >= ?"
            : "SELECT pool, first_value, last_value FROM pool_ranges WHERE first_value <= ? AND"
              " last_value >= ? AND pool = ?";
    // The bounds are bound crosswise: two inclusive ranges overlap when each starts no later than
    // the other ends. A new 100 to 199 clashes with 150 to 250 (150 <= 199 and 250 >= 100), but
    // not with 200 to 300, as 200 <= 199 fails.
    std::vector<SqlValue> values = {range.last, range.first};
    // Only the query for numbers has a third placeholder, the pool's name.
    if (kind == PoolKind::number) values.emplace_back(name);
    const auto clash = db_->run(overlapping, values);
    if (!clash.empty()) {
        const PoolRange other{clash.front().integer(1), clash.front().integer(2)};
        throw StoreError("The range " + format_range(kind, range) + " overlaps " +
                         format_range(kind, other) + " of pool '" + clash.front().text(0) + "'");
    }
    // next_value starts at the range's first value, since nothing of it has been handed out.
    db_->run(
        "INSERT INTO pool_ranges (pool, first_value, last_value, next_value) VALUES"
        " (?, ?, ?, ?)",
        {name, range.first, range.last, range.first});
    transaction.commit();
}

std::vector<PoolStatus> RecordStore::pool_status() {
    Transaction transaction(*db_, Transaction::Kind::read);
    std::vector<PoolStatus> pools;
    for (const SqlRow& row : db_->run("SELECT name, kind FROM pools ORDER BY name")) {
        PoolStatus pool{.name = row.text(0), .kind = kind_from_name(row.text(1))};
        for (const SqlRow& range :
             db_->run("SELECT first_value, last_value FROM pool_ranges WHERE pool = ? ORDER BY"
                      " first_value",
                      {pool.name})) {
            pool.ranges.push_back({range.integer(0), range.integer(1)});
            pool.size += pool.ranges.back().size();
        }
        // GROUP BY gives no row for a state without allocations, so that count keeps its initial
        // 0.
        for (const SqlRow& count :
             db_->run("SELECT state, COUNT(*) FROM allocations WHERE pool = ? GROUP BY state",
                      {pool.name})) {
            // The conditional below picks the field to assign to. Whatever is neither reserved nor
            // burned counts as voided, the one other state the table's CHECK allows.
            const auto number = static_cast<std::uint64_t>(count.integer(1));
            (count.text(0) == "reserved" ? pool.reserved
             : count.text(0) == "burned" ? pool.burned
                                         : pool.voided) = number;
        }
        // Voided values are subtracted as well, because they are never handed out again: 100
        // values with 3 reserved, 10 burned and 1 voided leave 86 free.
        pool.free = pool.size - pool.reserved - pool.burned - pool.voided;
        pools.push_back(std::move(pool));
    }
    transaction.commit();
    return pools;
}

std::vector<Allocation> RecordStore::reserve(const std::string& board,
                                             const std::vector<std::string>& pools) {
    std::vector<Allocation> allocations;
    db_->write(Database::Sync::by_next_commit,
               [&](Database& db) { allocations = board_writes::reserve_values(db, board, pools); });
    return allocations;
}

std::int64_t RecordStore::reserve_and_append(const std::string& board,
                                             const std::vector<std::string>& pools,
                                             const RecordWithValues& record_with) {
    std::int64_t sequence = 0;
    db_->write(Database::Sync::after_commit, [&](Database& db) {
        // The record is read after record_with has returned, so the reference must lead to an
        // object that outlives the call. A throw from record_with or from the result check leaves
        // the write unfinished, and the reservations with it.
        const AttemptRecord& record = record_with(board_writes::reserve_values(db, board, pools));
        require_known_result(record);
        sequence = board_writes::append_record(db, record);
    });
    return sequence;
}

void RecordStore::mark_burned(const std::string& board, const std::string& pool,
                              std::int64_t value) {
    db_->write(Database::Sync::by_next_commit,
               [&](Database& db) { board_writes::set_burned(db, board, pool, value); });
}

FoundValue RecordStore::found_on_board(const std::string& board, const std::string& pool,
                                       std::int64_t value) {
    FoundValue found;
    db_->write(Database::Sync::by_next_commit,
               [&](Database& db) { found = board_writes::found_on_board(db, board, pool, value); });
    return found;
}

std::vector<Allocation> RecordStore::allocations_of(const std::string& board) {
    Transaction transaction(*db_, Transaction::Kind::read);
    std::vector<Allocation> allocations;
    for (const SqlRow& row :
         db_->run(std::string("SELECT ") + ALLOCATION_COLUMNS +
                      ", (SELECT kind FROM pools WHERE name = pool) FROM allocations WHERE"
                      " board = ? ORDER BY pool, reserved, value",
                  {board})) {
        // Column 7 is the pool's kind from the subquery, which relies on ALLOCATION_COLUMNS
        // holding exactly seven columns, 0 to 6. The kind is needed to show the value as a MAC
        // address or a number.
        allocations.push_back(board_writes::allocation_from(row, kind_from_name(row.text(7))));
    }
    transaction.commit();
    return allocations;
}

std::int64_t RecordStore::append(const AttemptRecord& record,
                                 const std::vector<Allocation>& now_burned) {
    require_known_result(record);
    std::int64_t sequence = 0;
    db_->write(Database::Sync::after_commit, [&](Database& db) {
        // The board comes from the record and not from each allocation, so the values passed in
        // must be that board's.
        for (const Allocation& value : now_burned)
            board_writes::set_burned(db, record.board, value.pool, value.value);
        sequence = board_writes::append_record(db, record);
    });
    return sequence;
}

std::vector<StoredRecord> RecordStore::records(const RecordFilter& filter) {
    // The condition that is true for every row lets each filter add its own AND, whichever of them
    // are set. Values are added in the order of their placeholders.
    std::string sql = std::string("SELECT ") + RECORD_COLUMNS + " FROM records WHERE 1 = 1";
    std::vector<SqlValue> values;
    if (filter.since) {
        // Times are compared as text, so this works only when the filter's time has the same form
        // as the stored ones.
        sql += " AND started >= ?";
        values.emplace_back(*filter.since);
    }
    if (filter.board) {
        sql += " AND board = ?";
        values.emplace_back(*filter.board);
    }
    sql += " ORDER BY sequence";
    Transaction transaction(*db_, Transaction::Kind::read);
    std::vector<StoredRecord> records;
    for (const SqlRow& row : db_->run(sql, values)) {
        auto [stored, columns] = record_from(row);
        read_record_columns(columns, stored.record);
        records.push_back(std::move(stored));
    }
    transaction.commit();
    return records;
}

// Walks the records in sequence order, carrying the last hash and the next expected number. Each
// record is tested for a gap, then for its link to the one before, then for its own contents, and
// the first failure sets the reason.
ChainCheck RecordStore::verify() {
    Transaction transaction(*db_, Transaction::Kind::read);
    ChainCheck check;
    std::string previous = FIRST_PREVIOUS_HASH;
    std::int64_t expected = 1;
    for (const SqlRow& row :
         db_->run(std::string("SELECT ") + RECORD_COLUMNS + " FROM records ORDER BY sequence")) {
        const auto [stored, columns] = record_from(row);
        ++check.records;
        // Later records are still counted after a failure, but no longer checked, so first_bad
        // stays the earliest one.
        if (check.first_bad) continue;
        // After record 4 the expected number is 5; if 7 comes next, first_bad becomes 7 and the
        // reason says that it follows record 4.
        if (stored.sequence != expected) {
            check.first_bad = stored.sequence;
            check.reason = expected == 1 ? "the records before it are missing"
                                         : "it follows record " + std::to_string(expected - 1) +
                                               ": the records between are missing";
        } else if (stored.previous_hash != previous) {
            check.first_bad = stored.sequence;
            // The hash covers the sequence, the previous hash, the plain fields and the list
            // columns as stored, so a change to the stored text of a list shows even if it would
            // parse to the same list.
            check.reason = "it does not carry the hash of the record before it";
        } else if (chain_hash(stored.sequence, stored.previous_hash, stored.record, columns) !=
                   stored.hash) {
            check.first_bad = stored.sequence;
            check.reason =
                "its contents do not match its hash: it was changed after it was written";
        }
        previous = stored.hash;
        expected = stored.sequence + 1;
    }
    transaction.commit();
    return check;
}

}  // namespace orvex::provision
