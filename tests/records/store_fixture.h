#pragma once

#include <gtest/gtest.h>

#include <string>

#include "provision/attempt_record.h"
#include "provision/record_store.h"
#include "support/program_run.h"
#include "support/store_backends.h"

// Every test of the record store runs on both back ends: an SQLite file in a scratch folder, and
// a new database on the test program's own PostgreSQL server.
namespace orvex::testing {

class StoreTest : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override { location_ = new_location(); }

    // A store location of the test's back end where nothing is yet.
    std::string new_location() {
        return new_store_location(GetParam(),
                                  dir_ / ("records-" + std::to_string(++stores_) + ".db"));
    }

    provision::RecordStore made_store() {
        provision::RecordStore::init(location_);
        return provision::RecordStore::open(location_);
    }

    // Lets a test change the store behind its back, as someone with the database's password
    // could: the append-only triggers dropped first.
    void tamper(const std::string& sql) {
        const auto db = provision::open_database(location_, {});
        if (GetParam() == Backend::sqlite) {
            db->run("DROP TRIGGER records_append_only_update");
            db->run("DROP TRIGGER records_append_only_delete");
        } else {
            db->run("DROP TRIGGER records_append_only ON records");
        }
        db->run(sql);
    }

    ScratchDir dir_;
    int stores_ = 0;
    std::string location_;
};

// An attempt as a provisioning run would record it.
inline provision::AttemptRecord attempt(const std::string& board, const std::string& result) {
    provision::AttemptRecord record;
    record.started = provision::now_utc();
    record.ended = provision::now_utc();
    record.station = "station-1";
    record.operator_name = "tester";
    record.program_version = "0.1.0";
    record.manifest_path = "product.yaml";
    record.manifest_sha256 = std::string(64, 'a');
    record.board = board;
    record.identity = {{"chip", "sorvin"}, {"MAC_FACTORY", board}};
    record.allocated = {{"macs", "02:00:00:00:00:01"}, {"serials", "1000"}};
    record.burned_fields = {{"CUSTOM_MAC", "02:00:00:00:00:01"}, {"USER_DATA", "serial, \"1000\""}};
    record.burned_keys = {{"BLOCK_KEY0", "XTS_AES_128_KEY", std::string(64, 'f')}};
    record.escrow = {{"BLOCK_KEY0", "-----BEGIN CMS-----\nMIIB\n-----END CMS-----\n"}};
    record.result = result;
    return record;
}

}  // namespace orvex::testing
