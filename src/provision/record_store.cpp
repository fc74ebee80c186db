#include "provision/record_store.h"

#include <algorithm>
#include <iterator>

#include "provision/kept_connections.h"
#include "provision/schema.h"

namespace orvex::provision {
namespace {

const char* const ALLOCATION_COLUMNS = "pool, value, board, state, reserved, changed, note";

Allocation allocation_from(const SqlRow& row, PoolKind kind) {
    return {row.text(0), kind,        row.integer(1), row.text(2),
            row.text(3), row.text(4), row.text(5),    row.text(6)};
}

const char* const RECORD_COLUMNS =
    "sequence, previous_hash, hash, started, ended, station, operator, program_version,"
    " manifest_path, manifest_sha256, board, identity, allocated, burned, escrow, result, error";

// The statements of a board's writes (a reservation, a record, values burned).
const std::string POOL_KIND = "SELECT kind FROM pools WHERE name = ?";
const std::string LIVE_ALLOCATION = std::string("SELECT ") + ALLOCATION_COLUMNS +
                                    " FROM allocations WHERE pool = ? AND board = ? AND"
                                    " state <> 'voided'";
const std::string POOL_RANGES =
    "SELECT first_value, last_value, next_value FROM pool_ranges WHERE pool = ? ORDER BY"
    " first_value";
const std::string VALUE_TAKEN = "SELECT 1 FROM allocations WHERE pool = ? AND value = ?";
const std::string ADVANCE_RANGE =
    "UPDATE pool_ranges SET next_value = ? WHERE pool = ? AND first_value = ?";
const std::string INSERT_RESERVED =
    "INSERT INTO allocations (pool, value, board, state, reserved, changed, note)"
    " VALUES (?, ?, ?, 'reserved', ?, ?, '')";
const std::string SET_BURNED =
    "UPDATE allocations SET state = 'burned', changed = ? WHERE pool = ? AND value = ? AND"
    " board = ? AND state <> 'voided' RETURNING value";
const std::string LAST_RECORD = "SELECT sequence, hash FROM records ORDER BY sequence DESC LIMIT 1";
const std::string INSERT_RECORD = std::string("INSERT INTO records (") + RECORD_COLUMNS +
                                  ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
const std::string* const BOARD_WRITES[] = {&POOL_KIND,   &LIVE_ALLOCATION, &POOL_RANGES,
                                           &VALUE_TAKEN, &ADVANCE_RANGE,   &INSERT_RESERVED,
                                           &SET_BURNED,  &LAST_RECORD,     &INSERT_RECORD};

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
    existing.create = false;
    std::shared_ptr<Database> kept = kept_connection(location, existing);
    RecordStore store(kept ? std::move(kept) : open_database(location, existing));
    require_current_schema(*store.db_);
    // Ready before the writer's turn: a station's ports write in turns, and a statement made
    // during one keeps every other port waiting.
    for (const std::string* sql : BOARD_WRITES) store.db_->prepare(*sql);
    return store;
}

Migration RecordStore::init(const std::string& location, const OpenOptions& options) {
    OpenOptions creating = options;
    creating.create = true;
    const std::unique_ptr<Database> db = open_database(location, creating);
    return migrate(*db);
}

PoolKind RecordStore::pool_kind(const std::string& pool) {
    const auto rows = db_->run(POOL_KIND, {pool});
    if (rows.empty()) {
        std::string known;
        for (const SqlRow& row : db_->run("SELECT name FROM pools ORDER BY name")) {
            known += (known.empty() ? "" : ", ") + row.text(0);
        }
        throw StoreError(
            "Unknown pool '" + pool + "' in the record store " + location() +
            (known.empty() ? " (it has no pools yet)" : " (its pools: " + known + ")"));
    }
    return kind_from_name(rows.front().text(0));
}

void RecordStore::add_pool(const std::string& name, PoolKind kind, const PoolRange& range) {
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
    std::vector<SqlValue> values = {range.last, range.first};
    if (kind == PoolKind::number) values.emplace_back(name);
    const auto clash = db_->run(overlapping, values);
    if (!clash.empty()) {
        const PoolRange other{clash.front().integer(1), clash.front().integer(2)};
        throw StoreError("The range " + format_range(kind, range) + " overlaps " +
                         format_range(kind, other) + " of pool '" + clash.front().text(0) + "'");
    }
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
        for (const SqlRow& count :
             db_->run("SELECT state, COUNT(*) FROM allocations WHERE pool = ? GROUP BY state",
                      {pool.name})) {
            const auto number = static_cast<std::uint64_t>(count.integer(1));
            (count.text(0) == "reserved" ? pool.reserved
             : count.text(0) == "burned" ? pool.burned
                                         : pool.voided) = number;
        }
        pool.free = pool.size - pool.reserved - pool.burned - pool.voided;
        pools.push_back(std::move(pool));
    }
    transaction.commit();
    return pools;
}

std::vector<Allocation> RecordStore::reserve(const std::string& board,
                                             const std::vector<std::string>& pools) {
    Transaction transaction(*db_, Transaction::Kind::write_synced_by_next);
    std::vector<Allocation> allocations = reserve_values(board, pools);
    transaction.commit();
    return allocations;
}

std::int64_t RecordStore::reserve_and_append(const std::string& board,
                                             const std::vector<std::string>& pools,
                                             const RecordWithValues& record_with) {
    Transaction transaction(*db_, Transaction::Kind::write);
    const AttemptRecord& record = record_with(reserve_values(board, pools));
    require_known_result(record);
    const std::int64_t sequence = append_record(record);
    transaction.commit();
    return sequence;
}

std::vector<Allocation> RecordStore::reserve_values(const std::string& board,
                                                    const std::vector<std::string>& pools) {
    std::vector<Allocation> allocations;
    for (const std::string& pool : pools) {
        const PoolKind kind = pool_kind(pool);
        const auto live = db_->run(LIVE_ALLOCATION, {pool, board});
        if (!live.empty()) {
            allocations.push_back(allocation_from(live.front(), kind));
            continue;
        }
        std::optional<std::int64_t> value;
        for (const SqlRow& range : db_->run(POOL_RANGES, {pool})) {
            std::int64_t next = range.integer(2);
            const std::int64_t last = range.integer(1);
            // Values a board was found holding may lie ahead; they are skipped.
            while (next <= last && !db_->run(VALUE_TAKEN, {pool, next}).empty()) ++next;
            if (next <= last) value = next;
            db_->run(ADVANCE_RANGE, {next + (value ? 1 : 0), pool, range.integer(0)});
            if (value) break;
        }
        if (!value) {
            throw StoreError("Pool '" + pool + "' is exhausted: every value is handed out (add a " +
                             "range with 'orvex records pool add " + pool + "')");
        }
        const std::string now = now_utc();
        db_->run(INSERT_RESERVED, {pool, *value, board, now, now});
        allocations.push_back({pool, kind, *value, board, "reserved", now, now, ""});
    }
    return allocations;
}

void RecordStore::mark_burned(const std::string& board, const std::string& pool,
                              std::int64_t value) {
    Transaction transaction(*db_, Transaction::Kind::write_synced_by_next);
    set_burned(board, pool, value);
    transaction.commit();
}

void RecordStore::set_burned(const std::string& board, const std::string& pool,
                             std::int64_t value) {
    const PoolKind kind = pool_kind(pool);
    const auto changed = db_->run(SET_BURNED, {now_utc(), pool, value, board});
    if (changed.empty()) {
        throw StoreError(format_value(kind, value) + " of pool '" + pool +
                         "' is not reserved for board " + board);
    }
}

FoundValue RecordStore::found_on_board(const std::string& board, const std::string& pool,
                                       std::int64_t value) {
    Transaction transaction(*db_, Transaction::Kind::write_synced_by_next);
    const PoolKind kind = pool_kind(pool);
    const std::string now = now_utc();
    const std::string text = format_value(kind, value);
    FoundValue found;
    const auto live = db_->run(LIVE_ALLOCATION, {pool, board});
    if (!live.empty()) {
        Allocation current = allocation_from(live.front(), kind);
        if (current.value != value && current.state == "burned") {
            throw StoreError("Board " + board + " holds " + text + " of pool '" + pool +
                             "', but the store has " + current.text() + " burned on it");
        }
        if (current.value != value) {
            current.state = "voided";
            current.changed = now;
            current.note = "the board holds " + text;
            db_->run(
                "UPDATE allocations SET state = 'voided', changed = ?, note = ? WHERE"
                " pool = ? AND value = ?",
                {now, current.note, pool, current.value});
            found.voided = current;
        }
    }
    found.holding = {pool, kind, value, board, "burned", now, now, "found on the board"};
    const bool in_pool = !db_->run(
                                 "SELECT 1 FROM pool_ranges WHERE pool = ? AND first_value <= ? AND"
                                 " last_value >= ?",
                                 {pool, value, value})
                              .empty();
    if (!in_pool) {
        found.holding.state = "outside the pool";
        transaction.commit();
        return found;
    }
    const auto owner = db_->run(std::string("SELECT ") + ALLOCATION_COLUMNS +
                                    " FROM allocations WHERE pool = ? AND value = ?",
                                {pool, value});
    if (owner.empty()) {
        db_->run(
            "INSERT INTO allocations (pool, value, board, state, reserved, changed, note)"
            " VALUES (?, ?, ?, 'burned', ?, ?, ?)",
            {pool, value, board, now, now, found.holding.note});
    } else if (owner.front().text(2) != board) {
        throw StoreError(text + " of pool '" + pool + "' belongs to board " +
                         owner.front().text(2) + ", but board " + board + " holds it");
    } else {
        const Allocation mine = allocation_from(owner.front(), kind);
        found.holding.reserved = mine.reserved;
        if (mine.state == "voided") {
            db_->run(
                "UPDATE allocations SET state = 'burned', changed = ?, note = ? WHERE"
                " pool = ? AND value = ?",
                {now, found.holding.note, pool, value});
        } else {
            found.holding.note = mine.note;
            db_->run(
                "UPDATE allocations SET state = 'burned', changed = ? WHERE pool = ? AND"
                " value = ?",
                {now, pool, value});
        }
    }
    transaction.commit();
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
        allocations.push_back(allocation_from(row, kind_from_name(row.text(7))));
    }
    transaction.commit();
    return allocations;
}

std::int64_t RecordStore::append(const AttemptRecord& record,
                                 const std::vector<Allocation>& now_burned) {
    require_known_result(record);
    Transaction transaction(*db_, Transaction::Kind::write);
    for (const Allocation& value : now_burned) set_burned(record.board, value.pool, value.value);
    const std::int64_t sequence = append_record(record);
    transaction.commit();
    return sequence;
}

std::int64_t RecordStore::append_record(const AttemptRecord& record) {
    const auto last = db_->run(LAST_RECORD);
    const std::int64_t sequence = last.empty() ? 1 : last.front().integer(0) + 1;
    const std::string previous = last.empty() ? FIRST_PREVIOUS_HASH : last.front().text(1);
    const RecordColumns columns = record_columns(record);
    db_->run(INSERT_RECORD,
             {sequence, previous, chain_hash(sequence, previous, record, columns), record.started,
              record.ended, record.station, record.operator_name, record.program_version,
              record.manifest_path, record.manifest_sha256, record.board, columns.identity,
              columns.allocated, columns.burned, columns.escrow, record.result, record.error});
    return sequence;
}

std::vector<StoredRecord> RecordStore::records(const RecordFilter& filter) {
    std::string sql = std::string("SELECT ") + RECORD_COLUMNS + " FROM records WHERE 1 = 1";
    std::vector<SqlValue> values;
    if (filter.since) {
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

ChainCheck RecordStore::verify() {
    Transaction transaction(*db_, Transaction::Kind::read);
    ChainCheck check;
    std::string previous = FIRST_PREVIOUS_HASH;
    std::int64_t expected = 1;
    for (const SqlRow& row :
         db_->run(std::string("SELECT ") + RECORD_COLUMNS + " FROM records ORDER BY sequence")) {
        const auto [stored, columns] = record_from(row);
        ++check.records;
        if (check.first_bad) continue;
        if (stored.sequence != expected) {
            check.first_bad = stored.sequence;
            check.reason = expected == 1 ? "the records before it are missing"
                                         : "it follows record " + std::to_string(expected - 1) +
                                               ": the records between are missing";
        } else if (stored.previous_hash != previous) {
            check.first_bad = stored.sequence;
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
