/*
 * Holds what both back ends share: reading result columns, the turn to write within the process,
 * and the transaction guard. A writing Transaction takes the process's turn before the store's own
 * lock, and gives it up once the commit is done or the rollback has been tried. The location's
 * prefix alone decides which back end opens.
 */
#include "provision/database.h"

#include <charconv>
#include <chrono>
#include <map>

#include "provision/write_batch.h"

namespace orvex::provision {

const std::string& SqlRow::text(std::size_t column) const {
    static const std::string empty;
    const auto& value = columns.at(column);
    return value ? *value : empty;
}

// The whole text must be a number: "12a" is refused, and so is SQL NULL, which text() turns into
// an empty string.
std::int64_t SqlRow::integer(std::size_t column) const {
    const std::string& value = text(column);
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size()) {
        throw StoreError("The record store holds '" + value + "' where a number belongs");
    }
    return number;
}

namespace {

// The writers of one store in this process, kept for the life of the process.
std::shared_ptr<Database::Writers> writers_of(const std::string& store) {
    static std::mutex guard;
    static std::map<std::string, std::shared_ptr<Database::Writers>> writers;
    std::lock_guard lock(guard);
    // Connections share a turn only when their store strings are equal, hence the need for one
    // canonical name per store.
    auto& entry = writers[store];
    if (!entry) entry = std::make_shared<Database::Writers>();
    return entry;
}

}  // namespace

Database::Database(const std::string& store, int wait_milliseconds)
    : writers_(writers_of(store)), wait_milliseconds_(wait_milliseconds) {}

std::timed_mutex& Database::writers() {
    return writers_->turn;
}

Transaction::Transaction(Database& db, Kind kind) : db_(db) {
    if (kind != Kind::read) {
        turn_ = std::unique_lock(db_.writers(), std::defer_lock);
        if (!turn_.try_lock_for(std::chrono::milliseconds(db_.wait_milliseconds()))) {
            throw StoreError("The record store " + db_.location() +
                             " is locked: another write of this program did not end within " +
                             std::to_string(db_.wait_milliseconds()) + " ms");
        }
    }
    // A constructor that throws gets no destructor call, so the rollback has to happen here.
    try {
        if (kind == Kind::read) {
            db_.begin_read();
        } else {
            db_.begin_write(Database::Sync::after_commit);
        }
    } catch (const StoreError&) {
        // A PostgreSQL transaction that failed to take its lock is open, and refuses every
        // statement until it is rolled back.
        try {
            db_.rollback();
        } catch (const StoreError&) {
        }
        throw;
    }
}

Transaction::~Transaction() {
    if (!open_) return;
    try {
        db_.rollback();
    } catch (const std::exception&) {
        // The error that left the transaction open is the one reported.
    }
}

void Transaction::commit() {
    db_.commit();
    // Cleared only after the commit succeeded; if it throws, the destructor still rolls back. The
    // turn is released before the wait for the disk, so that wait does not hold up the next
    // writer.
    open_ = false;
    if (turn_.owns_lock()) turn_.unlock();
    db_.sync_committed();
}

bool is_postgresql_url(std::string_view location) {
    return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

std::unique_ptr<Database> open_database(const std::string& location, const OpenOptions& options) {
    if (location.empty()) {
        throw StoreError("No record store given: name one with --records or ORVEX_RECORDS");
    }
    return is_postgresql_url(location) ? open_postgresql(location, options)
                                       : open_sqlite(location, options);
}

}  // namespace orvex::provision
