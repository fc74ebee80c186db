#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One attempt at a board, as the record store keeps it. Records are only ever appended; each
// carries the SHA-256 of the one before, so an edited, removed or inserted record breaks the
// chain. A key appears by its block, purpose and fingerprint only: its bytes are never here.
namespace orvex::provision {

// How an attempt ended. "started" is written before anything is burned, so that a board is never
// burned without a record of it.
inline constexpr const char* RESULTS[] = {"started",  "done",    "unchanged",
                                          "declined", "refused", "partly burned"};

struct NamedValue {
    std::string name;
    std::string value;
};

struct AllocatedValue {
    std::string pool;
    std::string value;  // as people write it (aa:bb:cc:dd:ee:ff, 1234)
};

struct BurnedKey {
    std::string block;
    std::string purpose;
    std::string fingerprint;  // SHA-256 of the key, hex
};

// A generated key encrypted to a recipient certificate (CMS enveloped data, PEM).
struct EscrowBlob {
    std::string block;
    std::string cms;
};

struct AttemptRecord {
    std::string started;  // UTC, 2027-01-03T09:41:05.123Z
    std::string ended;
    std::string station;
    std::string operator_name;
    std::string program_version;
    std::string manifest_path;
    std::string manifest_sha256;
    std::string board;                 // the board's identity as one text (its key in the store)
    std::vector<NamedValue> identity;  // the fields that make the identity, with their values
    std::vector<AllocatedValue> allocated;
    std::vector<NamedValue> burned_fields;
    std::vector<BurnedKey> burned_keys;
    std::vector<EscrowBlob> escrow;
    std::string result;
    std::string error;
};

// A record as it lies in the store: its place in the chain and the hashes that tie it there.
struct StoredRecord {
    std::int64_t sequence = 0;
    std::string previous_hash;
    std::string hash;
    AttemptRecord record;
};

// The previous hash of the first record.
inline const std::string FIRST_PREVIOUS_HASH(64, '0');

// The list columns of a record as the store keeps them (JSON text), and back.
struct RecordColumns {
    std::string identity;
    std::string allocated;
    std::string burned;
    std::string escrow;
};
RecordColumns record_columns(const AttemptRecord& record);
// Fills the list fields of `record` from its columns; StoreError when a column is not of the form.
void read_record_columns(const RecordColumns& columns, AttemptRecord& record);

// The SHA-256 (hex) that ties a record into the chain: over its sequence number, the hash of the
// record before it, its plain fields and its list columns as stored, in one fixed text form.
std::string chain_hash(std::int64_t sequence, const std::string& previous_hash,
                       const AttemptRecord& record, const RecordColumns& columns);

// The current time in the records' form, and a --since time (2027-01-03, 2027-01-03T09:41,
// 2027-01-03T09:41:05, optionally with Z) in the same form; std::invalid_argument for another.
std::string now_utc();
std::string normalised_time(const std::string& text);

// The station and the operator when none is given: the host name and the user.
std::string default_station();
std::string default_operator();

std::string sha256_hex(std::string_view data);

}  // namespace orvex::provision
