#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/fatal_error.h"

// The one connection the record store speaks through, with two back ends: SQLite (a file, the
// embedded default) and PostgreSQL (a server shared by the stations of a line). The store writes
// its SQL once, with '?' placeholders; every value travels as a bound parameter.
namespace orvex::provision {

// A record store that cannot be used: locked, unreachable, corrupt, not initialised, or a request
// it refuses (an unknown pool, a range that overlaps another). Nothing is burned after it.
class StoreError : public FatalError {
  public:
    explicit StoreError(const std::string& message) : FatalError(message) {}
};

using SqlValue = std::variant<std::nullptr_t, std::int64_t, std::string>;

// One row of a result, every column as text (SQL NULL: no value).
struct SqlRow {
    std::vector<std::optional<std::string>> columns;

    const std::string& text(std::size_t column) const;
    std::int64_t integer(std::size_t column) const;
    bool is_null(std::size_t column) const { return !columns.at(column).has_value(); }
};

enum class Dialect { sqlite, postgresql };

class Database {
  public:
    virtual ~Database() = default;

    virtual Dialect dialect() const = 0;
    // Where the store is, for messages (a URL's password left out).
    virtual const std::string& location() const = 0;

    // One statement with '?' placeholders and its bound values; its rows.
    virtual std::vector<SqlRow> run(std::string_view sql,
                                    const std::vector<SqlValue>& values = {}) = 0;
    // Makes a statement ready to run, where the back end keeps statements (run does it too).
    virtual void prepare(std::string_view sql) { (void)sql; }
    // Whether the store has a table of that name.
    virtual bool has_table(const std::string& name) = 0;

    // When a writing transaction's commit reaches the disk.
    enum class Sync {
        on_commit,       // the commit returns once the change is on the disk
        after_commit,    // sync_committed, called after the commit, returns once it is there
        by_next_commit,  // the next commit that waits for the disk takes this one with it
    };
    // A transaction that writes: one writer at a time for the whole store (across processes and
    // stations), waiting at most the store's time-out for the one before to end. A change left to
    // `by_next_commit` is seen by every reader at once; only a crash of the machine before a
    // later `on_commit` commit can lose it, and then that commit with it (the store's log keeps
    // the order of commits).
    virtual void begin_write(Sync sync) = 0;
    // A transaction that only reads, seeing one state of the store throughout.
    virtual void begin_read() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    // Waits for the disk to hold the commit of an `after_commit` transaction (and every commit
    // before it); nothing to do after any other.
    virtual void sync_committed() = 0;
    // Whether the connection is open and in no transaction: another run may use it as it is.
    virtual bool idle() = 0;

    // How long a transaction waits for the writer before it (OpenOptions::wait_milliseconds).
    int wait_milliseconds() const { return wait_milliseconds_; }
    // The lock the writing transactions of this store take within this process, before the
    // store's own: the next writer starts the moment one ends, where the store's lock alone would
    // have it poll in growing sleeps. Every connection of the process to the store shares it.
    std::timed_mutex& writers();

    // A change in a writing transaction, as Transaction writes it, shared with the changes other
    // connections of this process to the store ask for at the same moment (a station's ports):
    // they wait while one transaction is written, then the next holds them all, each under a
    // savepoint of its own, with one commit and one sync. A change that fails is undone alone and
    // its error thrown to its caller; a transaction that fails once its changes ran fails every
    // one of them (one that cannot begin, on that connection, fails its own change alone). `change`
    // runs on the connection that writes the transaction, in its thread. A change waits at most
    // this connection's wait for the turn. Returns once the change is committed and, when it
    // asked for Sync::after_commit, on the disk.
    void write(Sync sync, const std::function<void(Database& db)>& change);

    struct Writers;
    struct PendingChange;

  protected:
    // `store` names the store the same way for every connection to it (an SQLite file's
    // canonical path).
    Database(const std::string& store, int wait_milliseconds);

  private:
    void lead(PendingChange& mine, std::unique_lock<std::mutex>& lock);
    std::vector<PendingChange*> write_transaction(const std::vector<PendingChange*>& changes,
                                                  PendingChange& mine,
                                                  std::unique_lock<std::timed_mutex>& turn);

    std::shared_ptr<Writers> writers_;
    int wait_milliseconds_;
};

// Rolls back a transaction that was not committed (an error on the way). A writing one holds the
// process's turn to write (Database::writers) until it ends; a `write` then waits for the disk
// to hold its change before commit() returns, while the next writer goes on.
class Transaction {
  public:
    // A board's changes, which may leave their sync to the next record, go through
    // Database::write.
    enum class Kind { read, write };
    Transaction(Database& db, Kind kind);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

  private:
    Database& db_;
    std::unique_lock<std::timed_mutex> turn_;  // released after the transaction ends
    bool open_ = true;
};

struct OpenOptions {
    // How long a transaction waits for another process's write to end before the store counts
    // as locked.
    int wait_milliseconds = 10000;
    // Whether a missing SQLite file is created (records init) or refused.
    bool create = false;
};

std::unique_ptr<Database> open_sqlite(const std::string& path, const OpenOptions& options);
std::unique_ptr<Database> open_postgresql(const std::string& url, const OpenOptions& options);

// Whether a store location names a PostgreSQL server rather than an SQLite file.
bool is_postgresql_url(std::string_view location);

// The SQLite file or the PostgreSQL server a location names.
std::unique_ptr<Database> open_database(const std::string& location, const OpenOptions& options);

}  // namespace orvex::provision
