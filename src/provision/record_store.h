#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "provision/attempt_record.h"
#include "provision/database.h"
#include "provision/pool_values.h"
#include "provision/schema.h"

// The record store: pools of values handed out to boards, and the chained records of every
// attempt. One class over either back end; every change is one transaction (or shares one with
// other connections' changes of this process, Database::write), with one writer at a time across
// processes and stations. A record is on the disk when `append` returns; a change
// of a value's state (reserve, mark_burned, found_on_board) is seen by everyone at once and
// reaches the disk with the next record, which provisioning appends before anything is burned
// and after the burn.
namespace orvex::provision {

struct PoolStatus {
    std::string name;
    PoolKind kind = PoolKind::number;
    std::vector<PoolRange> ranges{};
    std::uint64_t size = 0;
    std::uint64_t reserved = 0;
    std::uint64_t burned = 0;
    std::uint64_t voided = 0;
    std::uint64_t free = 0;  // values not handed out yet
};

// A value of a pool and the board it went to.
struct Allocation {
    std::string pool;
    PoolKind kind = PoolKind::number;
    std::int64_t value = 0;
    std::string board;
    std::string state;  // "reserved", "burned" or "voided"
    std::string reserved;
    std::string changed;
    std::string note;

    std::string text() const { return format_value(kind, value); }
};

// What the store did with a value found on a board.
struct FoundValue {
    std::optional<Allocation> voided;  // the board's reservation of another value
    Allocation holding;                // the value as the board now holds it
};

// The first record that does not fit the chain (none: every record fits).
struct ChainCheck {
    std::int64_t records = 0;
    std::optional<std::int64_t> first_bad;
    std::string reason;
};

struct RecordFilter {
    std::optional<std::string> since{};  // normalised_time form: records started at or after it
    std::optional<std::string> board{};
};

class RecordStore {
  public:
    // An initialised store of this program's schema version (StoreError otherwise).
    static RecordStore open(const std::string& location, const OpenOptions& options = {});
    // Creates the store (an SQLite file is made), or migrates an older one.
    static Migration init(const std::string& location, const OpenOptions& options = {});

    // A new connection to the store, made ready as `open` makes one (for a station to keep).
    static std::unique_ptr<Database> open_ready(const std::string& location);

    const std::string& location() const { return db_->location(); }

    // A new pool, or another range for a pool of the same kind. A range may not overlap one of
    // the pool's own, nor, for MAC addresses, any other MAC pool's.
    void add_pool(const std::string& name, PoolKind kind, const PoolRange& range);
    std::vector<PoolStatus> pool_status();

    // The board's values of the named pools, in one transaction: a board seen before keeps its
    // live values (reserved or burned); otherwise each pool's next free value is reserved for it.
    // An unknown or exhausted pool changes nothing.
    std::vector<Allocation> reserve(const std::string& board,
                                    const std::vector<std::string>& pools);
    // The reserved value is on the board now.
    void mark_burned(const std::string& board, const std::string& pool, std::int64_t value);
    // The board was found holding `value`: a reservation of another value is voided (and says
    // why), and the value is kept as the board's, burned. A value that belongs to another board
    // is refused.
    FoundValue found_on_board(const std::string& board, const std::string& pool,
                              std::int64_t value);
    // Every value of every pool that went to the board, voided ones included.
    std::vector<Allocation> allocations_of(const std::string& board);

    // Appends a record to the chain; its sequence number. The values in `now_burned` (reserved
    // for the record's board) are marked burned in the same transaction, as mark_burned would.
    std::int64_t append(const AttemptRecord& record,
                        const std::vector<Allocation>& now_burned = {});
    // The board's values reserved, as `reserve` does, and the record `record_with` makes with
    // them appended, in one transaction: the record is on the disk when it returns, or neither
    // is in the store. `record_with` runs in the writer's turn.
    using RecordWithValues = std::function<const AttemptRecord&(std::vector<Allocation>)>;
    std::int64_t reserve_and_append(const std::string& board, const std::vector<std::string>& pools,
                                    const RecordWithValues& record_with);
    std::vector<StoredRecord> records(const RecordFilter& filter = {});
    ChainCheck verify();

    Database& database() { return *db_; }

  private:
    explicit RecordStore(std::shared_ptr<Database> db) : db_(std::move(db)) {}
    // The schema checked, and a board's statements prepared before its run writes.
    static void make_ready(Database& db);

    std::shared_ptr<Database> db_;  // a connection of its own, or one kept for a station job
};

}  // namespace orvex::provision
