// A manifest whose burn fails once it has begun: the library caller gets what was planned and the
// burn cycle's account of the blocks, as a BurnFailed (exit status 3 on the command line).
#include <gtest/gtest.h>

#include "fake_chip.h"
#include "ops/apply_config.h"

namespace orvex {
namespace {

using testing::FakeLink;
using testing::LogCapture;
using testing::TestEfuses;

TEST(ApplyManifest, AFailedBurnCarriesThePlanAndTheAccount) {
    auto link = std::make_shared<FakeLink>();
    TestEfuses efuses{link};
    efuses.do_not_confirm = true;
    efuses.failing_blocks.insert(2);
    Manifest manifest;
    manifest.fields = {{"FLASH_TWEAK", 3, "5"}, {"USER_WORD", 4, "0x01020304"}};
    LogCapture log;
    try {
        apply_manifest(efuses, manifest, {"board.yaml"});
        FAIL() << "no failure\n" << log.text();
    } catch (const ManifestBurnFailed& failure) {
        EXPECT_EQ(std::string(failure.what()), "Error(s) were detected in eFuses");
        ASSERT_EQ(failure.result.planned.size(), 2u);
        EXPECT_EQ(failure.result.planned[1].label, "USER_WORD");
        EXPECT_FALSE(failure.result.planned[1].unchanged);
        // Highest block first: BLOCK2 was handed to the controller, BLOCK0 never was.
        ASSERT_EQ(failure.account.size(), 2u) << log.text();
        EXPECT_EQ(failure.account[0].id, 2);
        EXPECT_NE(failure.account[0].state, BurnAccount::State::not_burned);
        EXPECT_EQ(failure.account[1].id, 0);
        EXPECT_EQ(failure.account[1].state, BurnAccount::State::not_burned);
    }
}

}  // namespace
}  // namespace orvex
