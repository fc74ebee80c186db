#pragma once

#include "provision/database.h"

// The record store's tables, one schema for both back ends, with its version in the store.
namespace orvex::provision {

inline constexpr int SCHEMA_VERSION = 1;

// The version the store holds: 0 for a store without our tables.
int stored_schema_version(Database& db);

// Refuses a store whose schema is not this program's (not made yet, older, newer).
void require_current_schema(Database& db);

struct Migration {
    int from = 0;
    int to = 0;
};
// Creates the tables, or brings an older schema to this version, in one transaction.
Migration migrate(Database& db);

}  // namespace orvex::provision
