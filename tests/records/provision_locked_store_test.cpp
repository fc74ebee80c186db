// `provision` against a record store that another process holds in a write, on both back ends:
// it waits its time, then stops with a clear error before anything is burned.
#include <gtest/gtest.h>

#include "records/provision_fixture.h"

namespace orvex::testing {
namespace {

using provision::PoolKind;

class LockedStoreTest : public ProvisionBoards {
  protected:
    LockedStoreTest() : ProvisionBoards("sorvin") {}
};
ORVEX_ON_BOTH_STORES(LockedStoreTest);

TEST_P(LockedStoreTest, ALockedStoreStopsTheRunBeforeAnyBurn) {
    made_store().add_pool(
        "macs", PoolKind::mac,
        provision::parse_range(PoolKind::mac, "02:00:5e:10:00:00-02:00:5e:10:00:ff"));
    write_file(dir_ / "product.yaml",
               "chip: sorvin\ncustom_mac: {pool: macs}\nfields:\n  DIS_TWAI: 1\n");
    const auto other = provision::open_database(location_, {});
    other->begin_write(provision::Database::Sync::on_commit);
    const auto sim = board("locked", {"--program-log", (dir_ / "program.log").string()});
    const ProgramRun run = provision(*sim);
    other->rollback();
    EXPECT_EQ(run.code, 2) << run.out << run.err;
    EXPECT_NE(run.err.find("is locked"), std::string::npos) << run.err;
    EXPECT_EQ(read_file(dir_ / "program.log"), "");
    EXPECT_EQ(value(*sim, "CUSTOM_MAC"), "00:00:00:00:00:00");

    // Once the other writer is gone, the board is provisioned with the pool's first value.
    const ProgramRun done = provision(*sim);
    EXPECT_EQ(done.code, 0) << done.out << done.err;
    EXPECT_EQ(value(*sim, "CUSTOM_MAC"), "02:00:5e:10:00:00");
}

}  // namespace
}  // namespace orvex::testing
