#include "provision/database.h"

#include <charconv>

namespace orvex::provision {

const std::string& SqlRow::text(std::size_t column) const {
    static const std::string empty;
    const auto& value = columns.at(column);
    return value ? *value : empty;
}

std::int64_t SqlRow::integer(std::size_t column) const {
    const std::string& value = text(column);
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size()) {
        throw StoreError("The record store holds '" + value + "' where a number belongs");
    }
    return number;
}

Transaction::Transaction(Database& db, Kind kind) : db_(db) {
    try {
        kind == Kind::write ? db_.begin_write() : db_.begin_read();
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
    open_ = false;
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
