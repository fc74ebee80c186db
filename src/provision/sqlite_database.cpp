#include <sqlite3.h>

#include <filesystem>
#include <map>

#include "provision/database.h"
#include "provision/store_library.h"

// SQLite is loaded the first time a run opens a record store: no other run pays for it.
namespace orvex::provision {
namespace {

struct Sqlite {
    decltype(&::sqlite3_open_v2) open_v2;
    decltype(&::sqlite3_close_v2) close_v2;
    decltype(&::sqlite3_busy_timeout) busy_timeout;
    decltype(&::sqlite3_prepare_v2) prepare_v2;
    decltype(&::sqlite3_bind_int64) bind_int64;
    decltype(&::sqlite3_bind_text) bind_text;
    decltype(&::sqlite3_bind_null) bind_null;
    decltype(&::sqlite3_step) step;
    decltype(&::sqlite3_column_count) column_count;
    decltype(&::sqlite3_column_type) column_type;
    decltype(&::sqlite3_column_text) column_text;
    decltype(&::sqlite3_column_bytes) column_bytes;
    decltype(&::sqlite3_finalize) finalize;
    decltype(&::sqlite3_reset) reset;
    decltype(&::sqlite3_clear_bindings) clear_bindings;
    decltype(&::sqlite3_file_control) file_control;
    decltype(&::sqlite3_errmsg) errmsg;
    decltype(&::sqlite3_extended_errcode) extended_errcode;
    decltype(&::sqlite3_get_autocommit) get_autocommit;
};

const Sqlite& sqlite() {
    static const Sqlite loaded = [] {
        void* library = load_store_library(ORVEX_LIBSQLITE_SONAME,
                                           "SQLite's library (Debian package libsqlite3-0)");
        Sqlite lib{};
#define ORVEX_RESOLVE(name) \
    resolve_store_function(library, ORVEX_LIBSQLITE_SONAME, "sqlite3_" #name, lib.name)
        ORVEX_RESOLVE(open_v2);
        ORVEX_RESOLVE(close_v2);
        ORVEX_RESOLVE(busy_timeout);
        ORVEX_RESOLVE(prepare_v2);
        ORVEX_RESOLVE(bind_int64);
        ORVEX_RESOLVE(bind_text);
        ORVEX_RESOLVE(bind_null);
        ORVEX_RESOLVE(step);
        ORVEX_RESOLVE(column_count);
        ORVEX_RESOLVE(column_type);
        ORVEX_RESOLVE(column_text);
        ORVEX_RESOLVE(column_bytes);
        ORVEX_RESOLVE(finalize);
        ORVEX_RESOLVE(reset);
        ORVEX_RESOLVE(clear_bindings);
        ORVEX_RESOLVE(file_control);
        ORVEX_RESOLVE(errmsg);
        ORVEX_RESOLVE(extended_errcode);
        ORVEX_RESOLVE(get_autocommit);
#undef ORVEX_RESOLVE
        // Before its first use: SQLite would count every allocation under one mutex of the
        // process, which the ports of a station would take in turns.
        decltype(&::sqlite3_config) config = nullptr;
        resolve_store_function(library, ORVEX_LIBSQLITE_SONAME, "sqlite3_config", config);
        config(SQLITE_CONFIG_MEMSTATUS, 0);
        return lib;
    }();
    return loaded;
}

// The file a path names, the same for every path to it that exists now.
std::string store_name(const std::string& path) {
    std::error_code error;
    const std::filesystem::path file = std::filesystem::weakly_canonical(path, error);
    return error ? path : file.string();
}

class SqliteDatabase final : public Database {
  public:
    SqliteDatabase(const std::string& path, const OpenOptions& options)
        : Database(store_name(path), options.wait_milliseconds), path_(path) {
        const int flags =
            SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (options.create ? SQLITE_OPEN_CREATE : 0);
        const int status = sqlite().open_v2(path.c_str(), &db_, flags, nullptr);
        if (status != SQLITE_OK) {
            const std::string reason = db_ ? sqlite().errmsg(db_) : "out of memory";
            sqlite().close_v2(db_);
            db_ = nullptr;
            throw StoreError("Cannot open the record store " + path_ + ": " + reason +
                             (options.create ? "" : " (a new store is made by 'records init')"));
        }
        sqlite().busy_timeout(db_, options.wait_milliseconds);
        try {
            // Readers do not block the one writer, and a crash never leaves half a transaction.
            const auto mode = run("PRAGMA journal_mode = WAL");
            wal_ = !mode.empty() && mode.front().text(0) == "wal";
            run("PRAGMA synchronous = FULL");  // a commit is on the disk when it returns
            run("PRAGMA foreign_keys = ON");
        } catch (...) {
            close();
            throw;
        }
    }
    ~SqliteDatabase() override { close(); }

    Dialect dialect() const override { return Dialect::sqlite; }
    const std::string& location() const override { return path_; }

    std::vector<SqlRow> run(std::string_view sql,
                            const std::vector<SqlValue>& values = {}) override {
        sqlite3_stmt* statement = prepared(sql);
        // Ready for its next run, and holding no lock, however this one ends.
        struct Reset {
            sqlite3_stmt* statement;
            ~Reset() {
                sqlite().reset(statement);
                sqlite().clear_bindings(statement);
            }
        } reset{statement};
        for (std::size_t i = 0; i < values.size(); ++i) {
            const int index = static_cast<int>(i + 1);
            if (const auto* number = std::get_if<std::int64_t>(&values[i])) {
                check(sqlite().bind_int64(statement, index, *number));
            } else if (const auto* text = std::get_if<std::string>(&values[i])) {
                check(sqlite().bind_text(statement, index, text->data(),
                                         static_cast<int>(text->size()), SQLITE_TRANSIENT));
            } else {
                check(sqlite().bind_null(statement, index));
            }
        }
        std::vector<SqlRow> rows;
        for (;;) {
            const int status = sqlite().step(statement);
            if (status == SQLITE_DONE) break;
            if (status != SQLITE_ROW) check(status);
            SqlRow row;
            const int count = sqlite().column_count(statement);
            for (int column = 0; column < count; ++column) {
                if (sqlite().column_type(statement, column) == SQLITE_NULL) {
                    row.columns.emplace_back();
                    continue;
                }
                const auto* text =
                    reinterpret_cast<const char*>(sqlite().column_text(statement, column));
                row.columns.emplace_back(std::string(
                    text, static_cast<std::size_t>(sqlite().column_bytes(statement, column))));
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    void prepare(std::string_view sql) override { prepared(sql); }

    bool has_table(const std::string& name) override {
        return !run("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", {name})
                    .empty();
    }

    // IMMEDIATE takes the write lock at the start: two allocations never read the same state.
    // In WAL mode a commit under NORMAL is written to the log without waiting for the disk; a
    // sync of the log, by a later FULL commit or by sync_committed, takes it to the disk with
    // every commit before it, and a checkpoint syncs the log before it copies it (and resets the
    // log only after it synced the copy). Without WAL every commit is FULL.
    void begin_write(Sync sync) override {
        if (sync != Sync::on_commit && wal_) {
            run("PRAGMA synchronous = NORMAL");  // refused inside a transaction: set before
            relaxed_ = true;
            sync_pending_ = sync == Sync::after_commit;
        }
        run("BEGIN IMMEDIATE");
    }
    void begin_read() override { run("BEGIN DEFERRED"); }
    void commit() override {
        run("COMMIT");
        sync_every_commit();
    }
    bool idle() override { return !relaxed_ && sqlite().get_autocommit(db_) != 0; }
    void rollback() override {
        sync_pending_ = false;
        try {
            run("ROLLBACK");
        } catch (const StoreError&) {
            sync_every_commit();
            throw;
        }
        sync_every_commit();
    }

    void sync_committed() override {
        if (!sync_pending_) return;
        sync_pending_ = false;
        sqlite3_file* log = nullptr;
        check(sqlite().file_control(db_, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log));
        if (log == nullptr || log->pMethods == nullptr ||
            log->pMethods->xSync(log, SQLITE_SYNC_NORMAL) != SQLITE_OK) {
            throw StoreError("The record store " + path_ +
                             " failed: its log could not be written to the disk");
        }
    }

  private:
    sqlite3_stmt* prepared(std::string_view sql) {
        if (const auto it = statements_.find(sql); it != statements_.end()) return it->second;
        sqlite3_stmt* statement = nullptr;
        check(sqlite().prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement,
                                  nullptr));
        statements_.emplace(std::string(sql), statement);
        return statement;
    }

    void close() {
        for (const auto& [sql, statement] : statements_) sqlite().finalize(statement);
        statements_.clear();
        sqlite().close_v2(db_);
    }

    void sync_every_commit() {
        if (!relaxed_) return;
        relaxed_ = false;
        run("PRAGMA synchronous = FULL");
    }

    void check(int status) {
        if (status == SQLITE_OK) return;
        const int primary = sqlite().extended_errcode(db_) & 0xff;
        const std::string reason = sqlite().errmsg(db_);
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
            throw StoreError("The record store " + path_ +
                             " is locked by another process: " + reason);
        }
        if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) {
            throw StoreError("The record store " + path_ + " is corrupt: " + reason);
        }
        if (primary == SQLITE_CONSTRAINT) {
            throw StoreError("The record store " + path_ + " refused a change: " + reason);
        }
        throw StoreError("The record store " + path_ + " failed: " + reason);
    }

    std::string path_;
    sqlite3* db_ = nullptr;
    bool wal_ = false;
    bool relaxed_ = false;       // the transaction's commit does not wait for the disk
    bool sync_pending_ = false;  // sync_committed is to take it there
    // Each statement is prepared once for the connection's life: a station's connection runs the
    // same few statements for every board.
    std::map<std::string, sqlite3_stmt*, std::less<>> statements_;
};

}  // namespace

std::unique_ptr<Database> open_sqlite(const std::string& path, const OpenOptions& options) {
    return std::make_unique<SqliteDatabase>(path, options);
}

}  // namespace orvex::provision
