/*
 * Implements Database on PostgreSQL through function pointers into libpq. Opening connects and
 * sets up the session; from then on each statement, the transaction commands included, goes
 * through run, which renumbers placeholders, sends the values as text and turns the result into
 * rows. An error status ends in fail, which sorts it by connection state and SQLSTATE into a
 * StoreError. Writers queue on one advisory lock taken at the start of the transaction, while
 * readers work from a snapshot without it.
 */
#include <libpq-fe.h>

#include <cstring>

#include "provision/database.h"
#include "provision/store_library.h"

// libpq is loaded the first time a run opens a PostgreSQL store: it brings OpenSSL, Kerberos and
// LDAP with it, which no other run should pay for.
namespace orvex::provision {
namespace {

// decltype takes the signatures from libpq-fe.h without linking the functions. Each member is
// named after its function without the PQ, which the macro in libpq() depends on.
struct Libpq {
    decltype(&::PQconnectdbParams) connectdbParams;
    decltype(&::PQstatus) status;
    decltype(&::PQerrorMessage) errorMessage;
    decltype(&::PQfinish) finish;
    decltype(&::PQexecParams) execParams;
    decltype(&::PQresultStatus) resultStatus;
    decltype(&::PQresultErrorMessage) resultErrorMessage;
    decltype(&::PQresultErrorField) resultErrorField;
    decltype(&::PQclear) clear;
    decltype(&::PQntuples) ntuples;
    decltype(&::PQnfields) nfields;
    decltype(&::PQgetvalue) getvalue;
    decltype(&::PQgetlength) getlength;
    decltype(&::PQgetisnull) getisnull;
    decltype(&::PQtransactionStatus) transactionStatus;
};

const Libpq& libpq() {
    // A function-local static is set up once even when threads arrive together, and if loading
    // throws, it stays unset and the next call tries again.
    static const Libpq loaded = [] {
        void* library = load_store_library(ORVEX_LIBPQ_SONAME,
                                           "PostgreSQL's client library (Debian package libpq5)");
        Libpq lib{};
#define ORVEX_RESOLVE(name) \
    resolve_store_function(library, ORVEX_LIBPQ_SONAME, "PQ" #name, lib.name)
        ORVEX_RESOLVE(connectdbParams);
        ORVEX_RESOLVE(status);
        ORVEX_RESOLVE(errorMessage);
        ORVEX_RESOLVE(finish);
        ORVEX_RESOLVE(execParams);
        ORVEX_RESOLVE(resultStatus);
        ORVEX_RESOLVE(resultErrorMessage);
        ORVEX_RESOLVE(resultErrorField);
        ORVEX_RESOLVE(clear);
        ORVEX_RESOLVE(ntuples);
        ORVEX_RESOLVE(nfields);
        ORVEX_RESOLVE(getvalue);
        ORVEX_RESOLVE(getlength);
        ORVEX_RESOLVE(getisnull);
        ORVEX_RESOLVE(transactionStatus);
#undef ORVEX_RESOLVE
        return lib;
    }();
    return loaded;
}

// The URL as messages show it: a password in it (user:PASSWORD@ or password=PASSWORD) is replaced
// by "***".
std::string without_password(std::string url) {
    const std::size_t scheme_end = url.find("://");
    const std::size_t at = url.find('@', scheme_end);
    const std::size_t colon = url.find(':', scheme_end + 3);
    // A colon counts only before the '@': user:pw@host becomes user:***@host, while in
    // user@host:5432 it belongs to the port and nothing changes.
    if (scheme_end != std::string::npos && at != std::string::npos && colon < at) {
        url = url.substr(0, colon + 1) + "***" + url.substr(at);
    }
    for (std::size_t key = url.find("password="); key != std::string::npos;
         key = url.find("password=", key + 1)) {
        const std::size_t start = key + 9;
        // The value ends at the next '&' or at the end of the text, as replace cuts an overlong
        // count: password=pw&x=1 becomes password=***&x=1. Longer names that end the same way,
        // such as sslpassword, match as well.
        url.replace(start, url.find('&', start) - start, "***");
    }
    return url;
}

// The '?' placeholders of the store's SQL as PostgreSQL's $1, $2, ... (the store's SQL has no '?'
// inside a literal; one would be left alone all the same).
std::string numbered_placeholders(std::string_view sql) {
    std::string numbered;
    bool in_literal = false;
    int next = 0;
    for (const char c : sql) {
        // A doubled quote inside a literal flips the flag twice and so leaves it right: a = ? AND
        // b = '?' becomes a = $1 AND b = '?'.
        if (c == '\'') in_literal = !in_literal;
        if (c == '?' && !in_literal) {
            numbered += "$" + std::to_string(++next);
        } else {
            numbered += c;
        }
    }
    return numbered;
}

std::string trimmed(const char* text) {
    std::string message = text ? text : "";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    return message;
}

class PostgresqlDatabase final : public Database {
  public:
    PostgresqlDatabase(const std::string& url, const OpenOptions& options)
        : Database(without_password(url), options.wait_milliseconds),
          location_(without_password(url)) {
        // Keywords before the URL are defaults the URL may override.
        const char* keywords[] = {"connect_timeout", "application_name", "dbname", nullptr};
        const char* values[] = {"10", "orvex", url.c_str(), nullptr};
        // The last argument, 1, makes libpq expand dbname as a connection string, which is how the
        // URL's host, user and other settings get in.
        connection_ = libpq().connectdbParams(keywords, values, 1);
        if (connection_ == nullptr || libpq().status(connection_) != CONNECTION_OK) {
            const std::string reason =
                connection_ ? trimmed(libpq().errorMessage(connection_)) : "out of memory";
            libpq().finish(connection_);
            throw StoreError("Cannot reach the record store " + location_ + ": " + reason);
        }
        // The destructor does not run for an object whose constructor throws, so the handler
        // closes the connection. set_config is called because SET takes no parameters; its false
        // makes the value last for the session.
        try {
            // A lock held longer than this by another station makes the store "locked".
            run("SELECT set_config('lock_timeout', ?, false)",
                {std::to_string(options.wait_milliseconds) + "ms"});
            run("SET client_min_messages = warning");
        } catch (...) {
            libpq().finish(connection_);
            throw;
        }
    }
    ~PostgresqlDatabase() override { libpq().finish(connection_); }

    Dialect dialect() const override { return Dialect::postgresql; }
    const std::string& location() const override { return location_; }

    std::vector<SqlRow> run(std::string_view sql,
                            const std::vector<SqlValue>& values = {}) override {
        // Sized once and never grown, so the c_str() pointers taken from its strings stay valid
        // for the call. A value that is neither number nor text keeps its null pointer, which
        // libpq sends as SQL NULL.
        std::vector<std::string> texts(values.size());
        std::vector<const char*> pointers(values.size(), nullptr);
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (const auto* number = std::get_if<std::int64_t>(&values[i])) {
                texts[i] = std::to_string(*number);
                pointers[i] = texts[i].c_str();
            } else if (const auto* text = std::get_if<std::string>(&values[i])) {
                pointers[i] = text->c_str();
            }
        }
        const std::string statement = numbered_placeholders(sql);
        // No parameter types are given, so the server infers them, and the final 0 asks for text
        // results: integer columns come back as digits.
        PGresult* result =
            libpq().execParams(connection_, statement.c_str(), static_cast<int>(values.size()),
                               nullptr, pointers.data(), nullptr, nullptr, 0);
        struct Clear {
            PGresult* result;
            ~Clear() { libpq().clear(result); }
        } clear{result};
        const ExecStatusType status = result ? libpq().resultStatus(result) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail(result);
        std::vector<SqlRow> rows(static_cast<std::size_t>(libpq().ntuples(result)));
        const int fields = libpq().nfields(result);
        for (std::size_t row = 0; row < rows.size(); ++row) {
            const int r = static_cast<int>(row);
            for (int field = 0; field < fields; ++field) {
                if (libpq().getisnull(result, r, field)) {
                    rows[row].columns.emplace_back();
                } else {
                    rows[row].columns.emplace_back(
                        std::string(libpq().getvalue(result, r, field),
                                    static_cast<std::size_t>(libpq().getlength(result, r, field))));
                }
            }
        }
        return rows;
    }

    bool has_table(const std::string& name) override {
        return !run("SELECT 1 FROM information_schema.tables WHERE table_schema = "
                    "current_schema() AND table_name = ?",
                    {name})
                    .empty();
    }

    // One writer at a time across every station: a lock of the transaction, released when it
    // ends, whatever happens to the connection.
    // A commit left to the next one is flushed with that one's WAL (asynchronous commit).
    void begin_write(Sync sync) override {
        run("BEGIN");
        // SET LOCAL ends with the transaction, so the setting does not carry over to the next one
        // on this connection.
        if (sync == Sync::by_next_commit) run("SET LOCAL synchronous_commit = off");
        // Must follow BEGIN: outside a transaction block the lock would be gone when the statement
        // ends. The wait is bounded by lock_timeout, and running out of it becomes the locked
        // error in fail.
        run("SELECT pg_advisory_xact_lock(?)", {kWriterLock});
    }
    // Repeatable read gives the queries of the transaction one snapshot, so a writer that commits
    // in between is not seen.
    void begin_read() override { run("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"); }
    void commit() override { run("COMMIT"); }
    // The server flushes its WAL at each commit, and commits that end at once with one flush.
    void sync_committed() override {}
    void rollback() override { run("ROLLBACK"); }
    bool idle() override {
        // A connection inside an open or failed transaction is not idle, so the deleter in
        // kept_connections.cpp closes it instead of passing that state to another run.
        return libpq().status(connection_) == CONNECTION_OK &&
               libpq().transactionStatus(connection_) == PQTRANS_IDLE;
    }

  private:
    // The advisory lock's key: "orvx" in ASCII.
    static constexpr std::int64_t kWriterLock = 0x6f727678;

    [[noreturn]] void fail(const PGresult* result) {
        const char* state = result ? libpq().resultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
        const std::string reason = trimmed(result ? libpq().resultErrorMessage(result)
                                                  : libpq().errorMessage(connection_));
        const std::string code = state ? state : "";
        // Tested first, since a lost connection may leave no SQLSTATE to sort by.
        if (libpq().status(connection_) != CONNECTION_OK) {
            throw StoreError("Lost the record store " + location_ + ": " + reason);
        }
        // 55P03 means a lock was not available, which includes lock_timeout running out; 40P01 is
        // a deadlock.
        if (code == "55P03" || code == "40P01") {
            throw StoreError("The record store " + location_ +
                             " is locked by another station: " + reason);
        }
        // Class 23 holds the integrity violations, such as 23505 for a duplicate key.
        if (code.starts_with("23")) {
            throw StoreError("The record store " + location_ + " refused a change: " + reason);
        }
        throw StoreError("The record store " + location_ + " failed: " + reason);
    }

    std::string location_;
    PGconn* connection_ = nullptr;
};

}  // namespace

std::unique_ptr<Database> open_postgresql(const std::string& url, const OpenOptions& options) {
    return std::make_unique<PostgresqlDatabase>(url, options);
}

}  // namespace orvex::provision
