/*
 * Defines the store's tables and brings a database to the schema version this program uses. The
 * version is kept in a table of its own, and a database without that table counts as version 0.
 * migrate reads the version and runs the steps from there on in one write transaction, while
 * require_current_schema only compares and throws with advice that fits the case. The rules on
 * values and records are placed in the database itself, as keys, checks, a partial index and
 * triggers, so they bind every connection.
 */
#include "provision/schema.h"

#include <string>
#include <vector>

namespace orvex::provision {
namespace {

// Version 1. Values are never handed out twice: (pool, value) is the key of an allocation, and a
// value is never deleted, only voided. A board holds at most one live value of a pool.
const std::vector<const char*> VERSION_1 = {
    "CREATE TABLE orvex_schema (version BIGINT NOT NULL)",
    "CREATE TABLE pools ("
    " name TEXT PRIMARY KEY,"
    " kind TEXT NOT NULL CHECK (kind IN ('mac', 'number')),"
    " created TEXT NOT NULL)",
    "CREATE TABLE pool_ranges ("
    " pool TEXT NOT NULL REFERENCES pools (name),"
    " first_value BIGINT NOT NULL,"
    " last_value BIGINT NOT NULL,"
    " next_value BIGINT NOT NULL,"
    " CHECK (first_value <= last_value),"
    " PRIMARY KEY (pool, first_value))",
    "CREATE TABLE allocations ("
    " pool TEXT NOT NULL REFERENCES pools (name),"
    " value BIGINT NOT NULL,"
    " board TEXT NOT NULL,"
    " state TEXT NOT NULL CHECK (state IN ('reserved', 'burned', 'voided')),"
    " reserved TEXT NOT NULL,"
    " changed TEXT NOT NULL,"
    " note TEXT NOT NULL,"
    " PRIMARY KEY (pool, value))",
    "CREATE UNIQUE INDEX allocations_live_per_board ON allocations (pool, board)"
    " WHERE state <> 'voided'",
    "CREATE INDEX allocations_board ON allocations (board)",
    "CREATE TABLE records ("
    " sequence BIGINT PRIMARY KEY,"
    " previous_hash TEXT NOT NULL,"
    " hash TEXT NOT NULL,"
    " started TEXT NOT NULL,"
    " ended TEXT NOT NULL,"
    " station TEXT NOT NULL,"
    " operator TEXT NOT NULL,"
    " program_version TEXT NOT NULL,"
    " manifest_path TEXT NOT NULL,"
    " manifest_sha256 TEXT NOT NULL,"
    " board TEXT NOT NULL,"
    " identity TEXT NOT NULL,"
    " allocated TEXT NOT NULL,"
    " burned TEXT NOT NULL,"
    " escrow TEXT NOT NULL,"
    " result TEXT NOT NULL,"
    " error TEXT NOT NULL)",
    "CREATE INDEX records_board ON records (board)",
    "CREATE INDEX records_started ON records (started)",
};

// Records are only appended: the store itself refuses to change or delete one. (Whoever can drop
// these can still edit; the hash chain shows it.)
const std::vector<const char*> APPEND_ONLY_SQLITE = {
    "CREATE TRIGGER records_append_only_update BEFORE UPDATE ON records"
    " BEGIN SELECT RAISE(ABORT, 'records are only appended'); END",
    "CREATE TRIGGER records_append_only_delete BEFORE DELETE ON records"
    " BEGIN SELECT RAISE(ABORT, 'records are only appended'); END",
};
// PostgreSQL triggers call a function, so it must be created before the trigger that names it. One
// trigger covers both update and delete here, where SQLite needs one for each event.
const std::vector<const char*> APPEND_ONLY_POSTGRESQL = {
    "CREATE FUNCTION orvex_records_append_only() RETURNS trigger LANGUAGE plpgsql AS"
    " $$ BEGIN RAISE EXCEPTION 'records are only appended'; END $$",
    "CREATE TRIGGER records_append_only BEFORE UPDATE OR DELETE ON records"
    " FOR EACH ROW EXECUTE FUNCTION orvex_records_append_only()",
};

// The order matters: the tables come first, since the triggers are attached to records, and the
// version is written last. The statement lists follow the same rule, with pools ahead of the
// tables that refer to it.
void create_version_1(Database& db) {
    for (const char* statement : VERSION_1) db.run(statement);
    const auto& triggers =
        db.dialect() == Dialect::sqlite ? APPEND_ONLY_SQLITE : APPEND_ONLY_POSTGRESQL;
    for (const char* statement : triggers) db.run(statement);
    // This is the table's only row. stored_schema_version refuses any other number of rows, so
    // later changes must update it and not insert another.
    db.run("INSERT INTO orvex_schema (version) VALUES (?)", {std::int64_t{1}});
}

// Each step brings the schema from the version before it to its own; new versions add a step.
using MigrationStep = void (*)(Database&);
// The index is the version a step starts from: STEPS[0] takes an empty database from 0 to 1. Steps
// must therefore stay in order and none may be removed.
const std::vector<MigrationStep> STEPS = {create_version_1};
// Raising SCHEMA_VERSION alone stops the build here; otherwise migrate would index past the end of
// STEPS.
static_assert(SCHEMA_VERSION == 1, "a new schema version needs its migration step");

}  // namespace

// Returns 0 for a database without the version table. The table is looked for first because
// selecting from a missing one is an error, which would make a new database look broken.
int stored_schema_version(Database& db) {
    if (!db.has_table("orvex_schema")) return 0;
    const auto rows = db.run("SELECT version FROM orvex_schema");
    if (rows.size() != 1) {
        throw StoreError("The record store " + db.location() + " is corrupt: its schema version " +
                         "is missing");
    }
    return static_cast<int>(rows.front().integer(0));
}

// Returns quietly only on an exact match. Version 0 is handled before the older versions, since 0
// is also below SCHEMA_VERSION and would otherwise get the advice to migrate.
void require_current_schema(Database& db) {
    const int version = stored_schema_version(db);
    if (version == SCHEMA_VERSION) return;
    if (version == 0) {
        throw StoreError("The record store " + db.location() +
                         " has no records yet: make it with 'orvex records init'");
    }
    if (version < SCHEMA_VERSION) {
        throw StoreError("The record store " + db.location() + " has schema version " +
                         std::to_string(version) + ", this program uses version " +
                         std::to_string(SCHEMA_VERSION) + ": migrate it with 'orvex records init'");
    }
    throw StoreError("The record store " + db.location() + " has schema version " +
                     std::to_string(version) + ", newer than this program's (" +
                     std::to_string(SCHEMA_VERSION) + "): use a newer orvex");
}

Migration migrate(Database& db) {
    // The version is read inside the write transaction, so two programs starting at once cannot
    // both find 0 and create the tables. SQLite and PostgreSQL both cover table creation with
    // transactions, so a step that fails leaves no half-made schema.
    Transaction transaction(db, Transaction::Kind::write);
    const int from = stored_schema_version(db);
    // Called for its throw: a newer store is refused with the usual message before anything in it
    // is changed.
    if (from > SCHEMA_VERSION) require_current_schema(db);
    // A store already at SCHEMA_VERSION runs no step, so running init again on it is harmless to
    // its tables.
    for (int version = from; version < SCHEMA_VERSION; ++version) {
        STEPS[static_cast<std::size_t>(version)](db);
    }
    if (from >= 1) {
        db.run("UPDATE orvex_schema SET version = ?", {std::int64_t{SCHEMA_VERSION}});
    }
    transaction.commit();
    // Hands back the version found and the one reached, so the caller can tell a new store (from
    // 0) from one that was already current (both equal).
    return {from, SCHEMA_VERSION};
}

}  // namespace orvex::provision
