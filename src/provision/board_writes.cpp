/*
 * Changes the rows that tie pool values to boards, and appends attempt records to a hash chain. An
 * allocation goes from reserved to burned, or to voided when the board turns out to hold another
 * value; its row is kept, so a value once handed out stays taken. The functions read first and
 * write on the strength of what they read, which holds only while the caller's writing transaction
 * keeps other writers out. A refusal is a StoreError, and undoing the changes made before it is
 * left to that transaction.
 */
#include "provision/board_writes.h"

#include <optional>

namespace orvex::provision::board_writes {
namespace {

// The statements of a board's writes (a reservation, a record, values burned).
const std::string POOL_KIND = "SELECT kind FROM pools WHERE name = ?";
// Voided rows are left out, so a board whose reservation was voided counts as having none in the
// pool and can be given a new value.
const std::string LIVE_ALLOCATION = std::string("SELECT ") + ALLOCATION_COLUMNS +
                                    " FROM allocations WHERE pool = ? AND board = ? AND"
                                    " state <> 'voided'";
// The order makes the range with the lowest first value run out before the next one is used.
const std::string POOL_RANGES =
    "SELECT first_value, last_value, next_value FROM pool_ranges WHERE pool = ? ORDER BY"
    " first_value";
// No state is asked for: a voided value counts as taken too and is not handed out again.
const std::string VALUE_TAKEN = "SELECT 1 FROM allocations WHERE pool = ? AND value = ?";
const std::string ADVANCE_RANGE =
    "UPDATE pool_ranges SET next_value = ? WHERE pool = ? AND first_value = ?";
const std::string INSERT_RESERVED =
    "INSERT INTO allocations (pool, value, board, state, reserved, changed, note)"
    " VALUES (?, ?, ?, 'reserved', ?, ?, '')";
// RETURNING yields a row only when one matched, which is how set_burned tells a change from none.
// A row already burned matches as well, so marking it again succeeds and renews its time.
const std::string SET_BURNED =
    "UPDATE allocations SET state = 'burned', changed = ? WHERE pool = ? AND value = ? AND"
    " board = ? AND state <> 'voided' RETURNING value";
const std::string LAST_RECORD = "SELECT sequence, hash FROM records ORDER BY sequence DESC LIMIT 1";
const std::string INSERT_RECORD = std::string("INSERT INTO records (") + RECORD_COLUMNS +
                                  ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// A statement added above has to be listed here too, or prepare passes it by.
const std::string* const STATEMENTS[] = {&POOL_KIND,   &LIVE_ALLOCATION, &POOL_RANGES,
                                         &VALUE_TAKEN, &ADVANCE_RANGE,   &INSERT_RESERVED,
                                         &SET_BURNED,  &LAST_RECORD,     &INSERT_RECORD};

}  // namespace

// Reads the columns by position, so changing the order in ALLOCATION_COLUMNS means changing this
// as well. The kind is not a column of the row and comes from the pool.
Allocation allocation_from(const SqlRow& row, PoolKind kind) {
    return {row.text(0), kind,        row.integer(1), row.text(2),
            row.text(3), row.text(4), row.text(5),    row.text(6)};
}

void prepare(Database& db) {
    for (const std::string* sql : STATEMENTS) db.prepare(*sql);
}

// Throws for an unknown pool, so callers that ask for the kind first need no check of their own
// that the pool exists.
PoolKind pool_kind(Database& db, const std::string& pool) {
    const auto rows = db.run(POOL_KIND, {pool});
    if (rows.empty()) {
        std::string known;
        for (const SqlRow& row : db.run("SELECT name FROM pools ORDER BY name")) {
            known += (known.empty() ? "" : ", ") + row.text(0);
        }
        throw StoreError(
            "Unknown pool '" + pool + "' in the record store " + db.location() +
            (known.empty() ? " (it has no pools yet)" : " (its pools: " + known + ")"));
    }
    return kind_from_name(rows.front().text(0));
}

// Gives one allocation for each name, in the order asked. A live allocation, reserved or burned,
// is returned as it is, so a board that comes back after a failed run gets its earlier value
// instead of using up another.
std::vector<Allocation> reserve_values(Database& db, const std::string& board,
                                       const std::vector<std::string>& pools) {
    std::vector<Allocation> allocations;
    for (const std::string& pool : pools) {
        const PoolKind kind = pool_kind(db, pool);
        const auto live = db.run(LIVE_ALLOCATION, {pool, board});
        if (!live.empty()) {
            allocations.push_back(allocation_from(live.front(), kind));
            continue;
        }
        std::optional<std::int64_t> value;
        // With a range of 100 to 105, next_value 102 and 102 already taken, next stops at 103,
        // which is handed out, and 104 is stored. If 102 to 105 are all taken, next stops at 106,
        // which is stored without the extra one, and the following range is tried.
        for (const SqlRow& range : db.run(POOL_RANGES, {pool})) {
            std::int64_t next = range.integer(2);
            const std::int64_t last = range.integer(1);
            // Values a board was found holding may lie ahead; they are skipped.
            while (next <= last && !db.run(VALUE_TAKEN, {pool, next}).empty()) ++next;
            if (next <= last) value = next;
            db.run(ADVANCE_RANGE, {next + (value ? 1 : 0), pool, range.integer(0)});
            if (value) break;
        }
        if (!value) {
            throw StoreError("Pool '" + pool + "' is exhausted: every value is handed out (add a " +
                             "range with 'orvex records pool add " + pool + "')");
        }
        const std::string now = now_utc();
        db.run(INSERT_RESERVED, {pool, *value, board, now, now});
        allocations.push_back({pool, kind, *value, board, "reserved", now, now, ""});
    }
    return allocations;
}

void set_burned(Database& db, const std::string& board, const std::string& pool,
                std::int64_t value) {
    const PoolKind kind = pool_kind(db, pool);
    const auto changed = db.run(SET_BURNED, {now_utc(), pool, value, board});
    if (changed.empty()) {
        throw StoreError(format_value(kind, value) + " of pool '" + pool +
                         "' is not reserved for board " + board);
    }
}

// Brings the store into line with a value read from the board: a differing reservation is voided
// first, then the value's own row is inserted or set to burned. The result carries what the board
// now holds and the allocation voided on the way, if there was one.
FoundValue found_on_board(Database& db, const std::string& board, const std::string& pool,
                          std::int64_t value) {
    const PoolKind kind = pool_kind(db, pool);
    const std::string now = now_utc();
    const std::string text = format_value(kind, value);
    FoundValue found;
    const auto live = db.run(LIVE_ALLOCATION, {pool, board});
    if (!live.empty()) {
        Allocation current = allocation_from(live.front(), kind);
        // A burned allocation is not voided for a different reading: the two contradict each
        // other, so the call stops before it changes a row.
        if (current.value != value && current.state == "burned") {
            throw StoreError("Board " + board + " holds " + text + " of pool '" + pool +
                             "', but the store has " + current.text() + " burned on it");
        }
        if (current.value != value) {
            current.state = "voided";
            current.changed = now;
            current.note = "the board holds " + text;
            db.run(
                "UPDATE allocations SET state = 'voided', changed = ?, note = ? WHERE"
                " pool = ? AND value = ?",
                {now, current.note, pool, current.value});
            found.voided = current;
        }
    }
    found.holding = {pool, kind, value, board, "burned", now, now, "found on the board"};
    const bool in_pool = !db.run(
                                "SELECT 1 FROM pool_ranges WHERE pool = ? AND first_value <= ? AND"
                                " last_value >= ?",
                                {pool, value, value})
                              .empty();
    // A value no range covers gets no row, and its state here exists only in the result. A
    // reservation voided above stays voided.
    if (!in_pool) {
        found.holding.state = "outside the pool";
        return found;
    }
    // Looked up in whatever state: a row of another board refuses the value even when it is
    // voided.
    const auto owner = db.run(std::string("SELECT ") + ALLOCATION_COLUMNS +
                                  " FROM allocations WHERE pool = ? AND value = ?",
                              {pool, value});
    if (owner.empty()) {
        db.run(
            "INSERT INTO allocations (pool, value, board, state, reserved, changed, note)"
            " VALUES (?, ?, ?, 'burned', ?, ?, ?)",
            {pool, value, board, now, now, found.holding.note});
    } else if (owner.front().text(2) != board) {
        throw StoreError(text + " of pool '" + pool + "' belongs to board " +
                         owner.front().text(2) + ", but board " + board + " holds it");
    } else {
        const Allocation mine = allocation_from(owner.front(), kind);
        // The time of the first reservation outlives the change to burned, so the result shows
        // that time and not now.
        found.holding.reserved = mine.reserved;
        // A voided row of this board comes back to life with a new note, as its old one gave the
        // reason for voiding; a live row keeps its note.
        if (mine.state == "voided") {
            db.run(
                "UPDATE allocations SET state = 'burned', changed = ?, note = ? WHERE"
                " pool = ? AND value = ?",
                {now, found.holding.note, pool, value});
        } else {
            found.holding.note = mine.note;
            db.run(
                "UPDATE allocations SET state = 'burned', changed = ? WHERE pool = ? AND"
                " value = ?",
                {now, pool, value});
        }
    }
    return found;
}

// Reading the last record and inserting the next must share one writing transaction, or two
// writers could chain to the same predecessor. An empty table starts at sequence 1 with
// FIRST_PREVIOUS_HASH; after record 41 comes 42, holding the hash of 41.
std::int64_t append_record(Database& db, const AttemptRecord& record) {
    const auto last = db.run(LAST_RECORD);
    const std::int64_t sequence = last.empty() ? 1 : last.front().integer(0) + 1;
    const std::string previous = last.empty() ? FIRST_PREVIOUS_HASH : last.front().text(1);
    // Built once, so the hash is taken over the same column texts that are stored.
    const RecordColumns columns = record_columns(record);
    db.run(INSERT_RECORD,
           {sequence, previous, chain_hash(sequence, previous, record, columns), record.started,
            record.ended, record.station, record.operator_name, record.program_version,
            record.manifest_path, record.manifest_sha256, record.board, columns.identity,
            columns.allocated, columns.burned, columns.escrow, record.result, record.error});
    return sequence;
}

}  // namespace orvex::provision::board_writes
