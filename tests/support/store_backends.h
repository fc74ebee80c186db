#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/postgresql_server.h"

// The two back ends of a record store, for tests that run on both: an SQLite file, and a new
// database on the test program's own PostgreSQL server.
namespace orvex::testing {

enum class Backend { sqlite, postgresql };

// A store location of `backend` where nothing is yet: the SQLite file `file`, or a new database.
inline std::string new_store_location(Backend backend, const std::filesystem::path& file) {
    return backend == Backend::sqlite ? file.string() : PostgresqlServer::instance().new_database();
}

inline std::string backend_name(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::sqlite ? "SQLite" : "PostgreSQL";
}

#define ORVEX_ON_BOTH_STORES(suite) \
    INSTANTIATE_TEST_SUITE_P(       \
        Stores, suite, ::testing::Values(Backend::sqlite, Backend::postgresql), backend_name)

}  // namespace orvex::testing
