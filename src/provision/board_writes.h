#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "provision/attempt_record.h"
#include "provision/database.h"
#include "provision/record_store.h"

// The changes a board's run makes to the record store, each inside a writing transaction it is
// given (Database::write): on whichever connection writes that transaction.
namespace orvex::provision::board_writes {

inline constexpr const char* ALLOCATION_COLUMNS =
    "pool, value, board, state, reserved, changed, note";
inline constexpr const char* RECORD_COLUMNS =
    "sequence, previous_hash, hash, started, ended, station, operator, program_version,"
    " manifest_path, manifest_sha256, board, identity, allocated, burned, escrow, result, error";

// A row of ALLOCATION_COLUMNS.
Allocation allocation_from(const SqlRow& row, PoolKind kind);

// Makes the connection ready for a board's changes before it writes one: statements prepared
// inside a transaction keep every other writer waiting.
void prepare(Database& db);

PoolKind pool_kind(Database& db, const std::string& pool);
// RecordStore::reserve's change.
std::vector<Allocation> reserve_values(Database& db, const std::string& board,
                                       const std::vector<std::string>& pools);
// RecordStore::mark_burned's change.
void set_burned(Database& db, const std::string& board, const std::string& pool,
                std::int64_t value);
// RecordStore::found_on_board's change.
FoundValue found_on_board(Database& db, const std::string& board, const std::string& pool,
                          std::int64_t value);
// The record, chained to the last one; its sequence number.
std::int64_t append_record(Database& db, const AttemptRecord& record);

}  // namespace orvex::provision::board_writes
